/*
 * Turns a window view into blocks: the caption, one per non-clickable control, one per row of
 * clickable controls that share a vertical band, and a last line of menu keys. Frame prints every
 * block; Changes matches blocks by kind and source window and prints the ones that differ, and all
 * key blocks too when the layout changed; Return reprints the caption and every key block plus the
 * rest's changes. Numbers and letters follow item order, so a layout change can shift them.
 */
#include "platform/display/console/ViewFormatter.h"

#include <algorithm>
#include <span>
#include <string_view>

#include "platform/base/Utf8.h"
#include "platform/window/Mnemonics.h"

namespace platform::display::console {
namespace {

using window::ComboState;
using window::MenuItem;
using window::ProgressBarState;

enum class BlockKind { Caption, Text, Edit, Icon, Row, List, Progress, Keys };

// What one child (or a row of buttons, or the window itself) prints. Blocks are compared between two
// readings of a window to tell what changed.
struct Block {
    BlockKind kind;
    HWND source;
    std::vector<std::string> lines;
    // An edit's text, to tell appended lines from a new text.
    std::wstring text{};
    // A bar's percent, compared off a terminal by its tens digit.
    int percent = 0;
};

// Twenty cells, one per five percent.
constexpr int barCells = 20;
// Clickables past the ninth and menu commands past 'W' print '-' instead of a key.
constexpr std::size_t lastNumberKey = 9;
constexpr char lastMenuKey = 'W';

// Splits on CR, LF or CR LF; inner blank lines stay, but a trailing break adds no empty line:
// "a\r\n\nb\n" gives "a", "", "b".
std::vector<std::wstring> SplitLines(std::wstring_view text) {
    std::vector<std::wstring> lines;
    std::wstring line;
    for (std::size_t index = 0; index < text.size(); ++index) {
        if (text[index] == L'\r' || text[index] == L'\n') {
            if (text[index] == L'\r' && index + 1 < text.size() && text[index + 1] == L'\n') {
                ++index;
            }
            lines.push_back(std::move(line));
            line.clear();
        } else {
            line += text[index];
        }
    }
    if (!line.empty()) {
        lines.push_back(std::move(line));
    }
    return lines;
}

std::vector<std::string> TextLines(std::wstring_view text, std::string_view indent) {
    std::vector<std::string> lines;
    for (const std::wstring& line : SplitLines(text)) {
        // Blank lines stay empty rather than carrying the indent.
        lines.push_back(line.empty() ? std::string() : std::string(indent) + ToUtf8(line));
    }
    return lines;
}

// A control's text on one line of a row.
std::string OneLine(std::wstring_view text) {
    std::wstring line;
    for (const std::wstring& part : SplitLines(text)) {
        // Lines join with single spaces: "Next\n>" prints "Next >".
        line += (line.empty() ? L"" : L" ") + part;
    }
    return ToUtf8(line);
}

std::string Disabled(bool enabled) {
    return enabled ? "" : " (disabled)";
}

std::string CheckMark(const ViewItem& item) {
    const auto* const button = std::get_if<window::ButtonState>(&item.state.control);
    // Controls without button state print unchecked.
    const WPARAM check = button != nullptr ? button->check : BST_UNCHECKED;
    return check == BST_CHECKED ? "[x] " : check == BST_INDETERMINATE ? "[-] " : "[ ] ";
}

std::string ClickableText(const ViewItem& item, std::size_t number) {
    // Appended piece by piece: GCC 12 at -O3 takes the chain of + for overlapping copies (-Wrestrict).
    std::string text = "[";
    text += number <= lastNumberKey ? std::to_string(number) : "-";
    text += "] ";
    if (item.kind == ItemKind::CheckBox) {
        text += CheckMark(item);
    }
    text += OneLine(ShownText(item));
    text += Disabled(item.state.Enabled());
    return text;
}

bool SameRow(const RECT& first, const RECT& next) {
    // The vertical spans overlap; BlocksOf compares against the row's first control, not the last
    // one added.
    return next.top < first.bottom && first.top < next.bottom;
}

std::vector<std::string> ListLines(const ViewItem& item, char& letter) {
    const auto* const list = std::get_if<ComboState>(&item.state.control);
    if (list == nullptr || list->entries.empty()) {
        return {"  (empty list)"};
    }
    std::vector<std::string> lines;
    for (std::size_t index = 0; index < list->entries.size(); ++index) {
        // Letters run on across lists, so a second list starts after the first's; past 'z' entries
        // print '-)' and have no key.
        const std::string key = letter <= 'z' ? std::string(1, letter++) + ") " : "-) ";
        // A selection outside the entries, such as a negative one, marks none.
        const bool selected = static_cast<int>(index) == list->selection;
        lines.push_back((selected ? "* " : "  ") + key + ToUtf8(list->entries[index].text) +
                        Disabled(item.state.Enabled()));
    }
    return lines;
}

int Percent(const ViewItem& item) {
    const auto* const bar = std::get_if<ProgressBarState>(&item.state.control);
    // An empty or inverted range reads as 0 percent.
    if (bar == nullptr || bar->high <= bar->low) {
        return 0;
    }
    const long long done = static_cast<long long>(bar->position) - bar->low;
    const long long range = static_cast<long long>(bar->high) - bar->low;
    // long long keeps the difference times 100 from overflowing int, and the result is held to
    // 0..100: low 0, high 200, position 50 gives 25.
    return static_cast<int>(std::clamp(done * 100 / range, 0LL, 100LL));
}

std::string BarLine(int percent) {
    // 25 percent fills 5 of 20 cells, and the number is padded to four characters:
    // "[#####---------------]  25%".
    const int filled = percent * barCells / 100;
    const std::string number = std::to_string(percent);
    std::string line = "[";
    line.append(static_cast<std::size_t>(filled), '#');
    line.append(static_cast<std::size_t>(barCells - filled), '-');
    line += ']';
    line.append(4 - number.size(), ' ');
    line += number;
    line += '%';
    return line;
}

std::string IconWord(UINT icon) {
    switch (icon) {
    case MB_ICONHAND:
        return "(Error)";
    case MB_ICONQUESTION:
        return "(Question)";
    case MB_ICONEXCLAMATION:
        return "(Warning)";
    default:
        // Any other icon value reads as information.
        return "(Information)";
    }
}

// A menu item's text without its mnemonic and its shortcut ("&Close\tAlt+F4" reads "Close").
std::string MenuText(const MenuItem& item) {
    const std::wstring_view text = item.text;
    return ToUtf8(window::WithoutMnemonics(text.substr(0, text.find(L'\t'))));
}

std::vector<std::string> KeyLines(const WindowView& view) {
    std::vector<std::string> keys;
    char key = 'A';
    for (const MenuItem& command : view.MenuCommands()) {
        const std::string name = key <= lastMenuKey ? std::string(1, key++) : "-";
        keys.push_back("[" + name + "] " + MenuText(command) + Disabled(command.enabled));
    }
    if (view.HasCloseBox()) {
        const auto close = std::ranges::find(view.window.systemMenu, SC_CLOSE, &MenuItem::id);
        // The system menu's own text for SC_CLOSE when it has one, else "Close".
        keys.push_back("[X] " +
                       (close != view.window.systemMenu.end() ? MenuText(*close) : std::string("Close")));
    }
    // Neither commands nor a close box: the Keys block stays, with no lines.
    if (keys.empty()) {
        return {};
    }
    std::string line = "Menu: " + keys.front();
    for (std::size_t index = 1; index < keys.size(); ++index) {
        line += "  " + keys[index];
    }
    return {line};
}

Block ItemBlock(const WindowView& view, const ViewItem& item, char& letter) {
    const HWND source = item.state.hwnd;
    switch (item.kind) {
    case ItemKind::Edit:
        // The raw text is kept so the next reading can tell appended output from replaced output.
        return Block{BlockKind::Edit, source, TextLines(item.state.text, "  "), item.state.text};
    case ItemKind::MessageBoxIcon:
        return Block{BlockKind::Icon, source, {IconWord(view.messageBoxIcon)}};
    case ItemKind::DropDownList:
        return Block{BlockKind::List, source, ListLines(item, letter)};
    case ItemKind::ProgressBar: {
        const int percent = Percent(item);
        return Block{BlockKind::Progress, source, {BarLine(percent)}, {}, percent};
    }
    default:
        return Block{BlockKind::Text, source, TextLines(ShownText(item), "")};
    }
}

std::vector<Block> BlocksOf(const WindowView& view) {
    std::vector<Block> blocks{
        Block{BlockKind::Caption, view.window.hwnd, {"== " + ToUtf8(view.window.text) + " =="}}};
    std::size_t number = 0;
    char letter = 'a';
    const ViewItem* rowStart = nullptr;
    for (const ViewItem& item : view.items) {
        // Pictures print nothing and do not break a row.
        if (item.kind == ItemKind::Picture) {
            continue;
        }
        // Any other non-clickable control ends the current row.
        if (!item.Clickable()) {
            rowStart = nullptr;
            blocks.push_back(ItemBlock(view, item, letter));
            continue;
        }
        // Numbers count clickables from 1 in item order, across rows.
        const std::string text = ClickableText(item, ++number);
        if (rowStart != nullptr && SameRow(rowStart->state.rect, item.state.rect)) {
            // A clickable beside the row's first joins its line; the row stays one block under
            // that first control's window.
            blocks.back().lines.back() += "  " + text;
        } else {
            rowStart = &item;
            blocks.push_back(Block{BlockKind::Row, item.state.hwnd, {text}});
        }
    }
    // The keys come last, after every control.
    blocks.push_back(Block{BlockKind::Keys, view.window.hwnd, KeyLines(view)});
    return blocks;
}

bool SameLayout(const std::vector<Block>& before, const std::vector<Block>& after) {
    // The same blocks in the same order by kind and source window; only their texts may differ.
    return std::ranges::equal(before, after, [](const Block& left, const Block& right) {
        return left.kind == right.kind && left.source == right.source;
    });
}

void AddLines(std::vector<OutputLine>& out, const std::vector<std::string>& lines, bool progress = false) {
    for (const std::string& line : lines) {
        out.push_back(OutputLine{line, progress});
    }
}

bool EndsWithBreak(std::wstring_view text) {
    return text.ends_with(L'\r') || text.ends_with(L'\n');
}

// The length of the line break the text starts with: 0, 1, or 2 for CR LF.
std::size_t BreakLength(std::wstring_view text) {
    if (text.starts_with(L"\r\n")) {
        return 2;
    }
    return text.starts_with(L'\r') || text.starts_with(L'\n') ? 1 : 0;
}

// The lines an edit gained; all of them when its text was replaced rather than added to.
std::vector<std::string> NewEditLines(const Block& before, const Block& after) {
    // Text that does not extend the old text counts as replaced, and every line prints again.
    if (!after.text.starts_with(before.text)) {
        return after.lines;
    }
    std::wstring_view added = std::wstring_view(after.text).substr(before.text.size());
    // A line break that ends the last line already shown (or completes its carriage return) starts no line.
    if (before.text.ends_with(L'\r') && added.starts_with(L'\n')) {
        added.remove_prefix(1);
    } else if (!before.text.empty() && !EndsWithBreak(before.text)) {
        added.remove_prefix(BreakLength(added));
    }
    return TextLines(added, "  ");
}

// What a reader who saw the block as `before` needs to see of it as `after`.
void AddChange(std::vector<OutputLine>& out, const Block& before, const Block& after, bool terminal) {
    switch (after.kind) {
    case BlockKind::Edit:
        AddLines(out, NewEditLines(before, after));
        break;
    case BlockKind::Progress:
        // On a terminal any change redraws the bar in place; elsewhere it prints only when the
        // tens digit changes, as from 19 to 20 but not from 20 to 29.
        if (terminal ? before.lines != after.lines : before.percent / 10 != after.percent / 10) {
            AddLines(out, after.lines, true);
        }
        break;
    default:
        // Other blocks print whole when any of their lines changed.
        if (before.lines != after.lines) {
            AddLines(out, after.lines);
        }
        break;
    }
}

bool IsKey(BlockKind kind) {
    // The blocks that carry keys, printed again whenever numbers or letters may have moved.
    return kind == BlockKind::Row || kind == BlockKind::List || kind == BlockKind::Keys;
}

// What changed from one reading of a window to the next, block by block; a block that was not there before
// is shown whole. With `allKeys`, every row, list and the menu's keys are shown again.
void AddChanges(std::vector<OutputLine>& out, const std::vector<Block>& before, std::span<const Block> after,
                bool allKeys, bool terminal) {
    for (const Block& block : after) {
        // Matched by kind and source rather than position, so a block that moved is still compared
        // with its old self; one that is gone prints nothing.
        const auto old = std::ranges::find_if(before, [&](const Block& candidate) {
            return candidate.kind == block.kind && candidate.source == block.source;
        });
        // A block without a match is new and prints whole; progress lines keep their flag so a
        // terminal can redraw them.
        if ((allKeys && IsKey(block.kind)) || old == before.end()) {
            AddLines(out, block.lines, block.kind == BlockKind::Progress);
        } else {
            AddChange(out, *old, block, terminal);
        }
    }
}

} // namespace

std::vector<OutputLine> ViewFormatter::Frame(const WindowView& view) const {
    // An empty first line sets the window apart from what came before.
    std::vector<OutputLine> out{OutputLine{}};
    for (const Block& block : BlocksOf(view)) {
        AddLines(out, block.lines, block.kind == BlockKind::Progress);
    }
    return out;
}

std::vector<OutputLine> ViewFormatter::Changes(const WindowView& before, const WindowView& after) const {
    const std::vector<Block> old = BlocksOf(before);
    const std::vector<Block> now = BlocksOf(after);
    std::vector<OutputLine> out;
    // Controls that came, went or became clickable may move every number and letter.
    AddChanges(out, old, now, !SameLayout(old, now), terminal);
    return out;
}

std::vector<OutputLine> ViewFormatter::Return(const WindowView& before, const WindowView& after) const {
    const std::vector<Block> now = BlocksOf(after);
    std::vector<OutputLine> out{OutputLine{}};
    // The caption comes first, changed or not.
    AddLines(out, now.front().lines);
    // The caption is left out, being printed already; every key block prints again, so the reader
    // sees the keys as they now are.
    AddChanges(out, BlocksOf(before), std::span(now).subspan(1), true, terminal);
    return out;
}

} // namespace platform::display::console
