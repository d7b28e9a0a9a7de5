#include "resources/strings/StringTable.h"

#include <map>

#include "resources/strings/ResourceIds.h"

namespace resources {

namespace {

const std::map<UINT, std::wstring_view> table{
    {IDS_UNKNOWN_ERROR, L"Unknown Error"},
};

} // namespace

std::wstring LoadString(UINT id) {
    const auto entry = table.find(id);
    return entry == table.end() ? std::wstring() : std::wstring(entry->second);
}

} // namespace resources
