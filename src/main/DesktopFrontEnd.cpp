// The module libnctdesktop.so: the program's windows, loaded by the program only when
// there is a display. Everything of the engine it uses is the program's own code.

#include "actions/TfrmDownload.h"
#include "app/Application.h"
#include "app/FrontEnd.h"
#include "core/Engine.h"
#include "main/TfrmNocturo.h"
#include "main/WidgetPrompt.h"
#include "util/GuardedApplication.h"

#include "NocturoVersion.h"

#include <QApplication>
#include <QSystemTrayIcon>

#include <cstring>

namespace nct {
namespace {

QSystemTrayIcon::MessageIcon trayIconOf(platform::PromptIcon icon)
{
    switch (icon) {
    case platform::PromptIcon::Warning: return QSystemTrayIcon::Warning;
    case platform::PromptIcon::Error: return QSystemTrayIcon::Critical;
    case platform::PromptIcon::Information:
    case platform::PromptIcon::Question: break;
    }
    return QSystemTrayIcon::Information;
}

class DesktopFrontEnd final : public FrontEnd {
public:
    std::unique_ptr<QCoreApplication> createApplication(int &argc, char **argv) override
    {
        auto app = std::make_unique<GuardedApplication<QApplication>>(argc, argv);
        m_app = app.get();
        // The program ends by Exit or by closing with nothing to do, never because a
        // dialog closed while the main window waits in the tray.
        QApplication::setQuitOnLastWindowClosed(false);
        // Wayland compositors find the window's icon and name through the desktop entry.
        QGuiApplication::setDesktopFileName(QStringLiteral("nocturo"));
        return app;
    }

    void setLog(const Log *log) override { m_app->setLog(log); }

    void attach(Application &program) override
    {
        m_program = &program;
        Engine &engine = program.engine();
        m_prompt.setEngine(&engine);
        engine.setPrompt(&m_prompt);
        m_downloadWindows = std::make_unique<TfrmDownloadFactory>(engine.texts(), engine.settings());
        engine.setDownloadWindowFactory(m_downloadWindows.get());
    }

    void showWindow(bool toTray, std::function<void()> programEnds) override
    {
        m_window = std::make_unique<TfrmNocturo>(*m_program);
        m_prompt.setParent(m_window.get());
        QSystemTrayIcon *tray = m_window->trayIcon();
        m_prompt.setBalloonFunction([tray](const QString &title, const QString &text, platform::PromptIcon icon) {
            if (tray->isVisible() && QSystemTrayIcon::supportsMessages())
                tray->showMessage(title, text, trayIconOf(icon));
        });
        QObject::connect(m_window.get(), &TfrmNocturo::programEnds, m_app, std::move(programEnds),
                         Qt::QueuedConnection);
        if (toTray)
            m_window->minimizeToTray();
        else
            m_window->show();
    }

    void detach() override
    {
        m_prompt.setParent(nullptr);
        m_prompt.setBalloonFunction({});
        m_window.reset();
        if (m_program && m_downloadWindows)
            m_program->engine().setDownloadWindowFactory(nullptr);
        m_downloadWindows.reset();
    }

private:
    GuardedApplication<QApplication> *m_app = nullptr;
    Application *m_program = nullptr;
    // Set on the engine for its whole life: questions may come until it stops.
    WidgetPrompt m_prompt;
    std::unique_ptr<TfrmDownloadFactory> m_downloadWindows;
    std::unique_ptr<TfrmNocturo> m_window;
};

} // namespace
} // namespace nct

// Made only for a program of the same version: the engine's code comes from the program.
extern "C" Q_DECL_EXPORT nct::FrontEnd *nct_front_end_create(const char *programVersion)
{
    if (!programVersion || std::strcmp(programVersion, NOCTURO_VERSION_TEXT) != 0)
        return nullptr;
    return new nct::DesktopFrontEnd;
}
