#include "platform/display/qt/QtDisplay.h"

#include <array>
#include <atomic>
#include <cstdlib>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <sys/resource.h>

#include <QApplication>
#include <QStyle>

#include "platform/display/qt/Conversions.h"
#include "platform/display/qt/Mirror.h"
#include "platform/window/Display.h"
#include "platform/window/WindowState.h"

namespace platform::display::qt {
namespace {

// The platform plugin Qt falls back to when none of those that show windows can: it opens no window, and
// choosing it means there is no display server to be reached. Unlike a plugin that fails, which Qt ends
// the process for, it lets the program choose another display.
constexpr char noWindowsPlatform[] = "minimal";

// The platforms Qt tries in turn: those QT_QPA_PLATFORM names, else X11 (also where a Wayland session
// offers XWayland, whose windows keep their frames) and then Wayland itself.
std::string Platforms() {
    const char* const requested = std::getenv("QT_QPA_PLATFORM");
    const std::string platforms = requested != nullptr && *requested != '\0' ? requested : "xcb;wayland";
    return platforms + ";" + noWindowsPlatform;
}

// What Qt says while it starts: kept to tell why it found no display server, and never shown otherwise,
// since the program then shows another display, or a window.
struct StartMessages {
    std::mutex mutex;
    std::vector<std::string> lines;
};

StartMessages& TheStartMessages() {
    static StartMessages messages;
    return messages;
}

void KeepStartMessage(QtMsgType, const QMessageLogContext&, const QString& message) {
    // Qt runs on the display's own thread by design, and on X11 a QApplication made there works: Qt's
    // warning that it was not made in main() would only puzzle users.
    if (message == QStringLiteral("WARNING: QApplication was not created in the main() thread.")) {
        return;
    }
    StartMessages& messages = TheStartMessages();
    const std::lock_guard lock(messages.mutex);
    messages.lines.push_back(message.toStdString());
}

// Qt's messages are kept while the object lives, then go wherever they went before.
class WhileQtStarts {
public:
    WhileQtStarts() : previous(qInstallMessageHandler(KeepStartMessage)) {}
    WhileQtStarts(const WhileQtStarts&) = delete;
    WhileQtStarts& operator=(const WhileQtStarts&) = delete;
    ~WhileQtStarts() {
        qInstallMessageHandler(previous);
        StartMessages& messages = TheStartMessages();
        const std::lock_guard lock(messages.mutex);
        messages.lines.clear();
    }

    // Qt's first word on it, which names the display it could not connect to.
    std::string WhyNoWindows() const {
        StartMessages& messages = TheStartMessages();
        const std::lock_guard lock(messages.mutex);
        return messages.lines.empty() ? "no display server could be reached" : messages.lines.front();
    }

private:
    const QtMessageHandler previous;
};

// The command line Qt reads its platforms from; it lives as long as the application.
struct Arguments {
    explicit Arguments(std::string platformList) : platforms(std::move(platformList)) {}
    Arguments(const Arguments&) = delete;
    Arguments& operator=(const Arguments&) = delete;

    std::string program = "UserInstaller";
    std::string option = "-platform";
    std::string platforms;
    int argc = 3;
    std::array<char*, 4> argv{program.data(), option.data(), platforms.data(), nullptr};
};

// The plain look of a Windows dialog, the same on every desktop: Qt's own style and its light palette, the
// dialog font, and windows that stay until the window system destroys them.
void SetUpLook() {
    QApplication::setStyle(QStringLiteral("Fusion"));
    QApplication::setPalette(QApplication::style()->standardPalette());
    if (const auto font = window::QueryFont(static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT)))) {
        QApplication::setFont(ToQFont(*font));
    }
    QApplication::setQuitOnLastWindowClosed(false);
}

} // namespace

QtDisplay::QtDisplay() : changes(std::make_shared<ChangeQueue>()) {
    static std::atomic<bool> qtStarted{false};
    if (qtStarted.exchange(true)) {
        throw std::logic_error("the window view starts once in a process, and it has started before");
    }
    std::promise<void> started;
    std::future<void> connected = started.get_future();
    thread = std::thread([this, started = std::move(started), platforms = Platforms()]() mutable {
        Run(started, std::move(platforms));
    });
    try {
        connected.get();
    } catch (...) {
        thread.join();
        throw;
    }
}

QtDisplay::~QtDisplay() {
    window::DetachDisplay();
    {
        const std::lock_guard lock(mutex);
        if (mirror != nullptr) {
            QMetaObject::invokeMethod(
                mirror, [] { QCoreApplication::quit(); }, Qt::QueuedConnection);
        }
    }
    thread.join();
}

void QtDisplay::Run(std::promise<void>& started, std::string platforms) {
    Arguments arguments(std::move(platforms));
    std::optional<QApplication> application;
    {
        const WhileQtStarts starting;
        application.emplace(arguments.argc, arguments.argv.data());
        if (QGuiApplication::platformName() == QLatin1String(noWindowsPlatform)) {
            started.set_exception(std::make_exception_ptr(NoWindows(starting.WhyNoWindows())));
            return;
        }
    }
    SetUpLook();
    Mirror view(changes);
    changes->SetWake([&view] {
        QMetaObject::invokeMethod(
            &view, [&view] { view.Refresh(); }, Qt::QueuedConnection);
    });
    window::AttachDisplay(changes);
    view.Refresh(true);
    {
        const std::lock_guard lock(mutex);
        mirror = &view;
    }
    started.set_value();
    QApplication::exec();
    {
        const std::lock_guard lock(mutex);
        mirror = nullptr;
    }
    changes->SetWake(nullptr);
}

void QtDisplay::OnDisplayThread(const std::function<void(Mirror&)>& action) {
    Mirror* view = nullptr;
    {
        const std::lock_guard lock(mutex);
        view = mirror;
    }
    if (view != nullptr) {
        QMetaObject::invokeMethod(
            view,
            [view, &action] {
                view->Refresh(true);
                action(*view);
            },
            Qt::BlockingQueuedConnection);
    }
}

void QtDisplay::ObserveShown(std::function<void(HWND)> observer) {
    OnDisplayThread([&observer](Mirror& view) { view.SetShownObserver(std::move(observer)); });
}

std::chrono::nanoseconds QtDisplay::ThreadCpuTime() {
    // Asked on the display's thread itself, which is the thread the resource usage then describes.
    std::chrono::nanoseconds used{};
    OnDisplayThread([&used](Mirror&) {
        rusage usage{};
        if (getrusage(RUSAGE_THREAD, &usage) == 0) {
            used = std::chrono::seconds(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                   std::chrono::microseconds(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec);
        }
    });
    return used;
}

} // namespace platform::display::qt
