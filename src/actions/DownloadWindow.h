#pragma once
// The progress window of a "Download" task as the engine sees it. The window front end
// sets a factory; without one (headless, tests) a download runs without a window.

#include <QString>

#include <functional>
#include <memory>

namespace nct {

class DownloadWindow {
public:
    // Closes the window.
    virtual ~DownloadWindow() = default;
    // Bytes so far and the total; a total below 1 is unknown.
    virtual void setProgress(qint64 received, qint64 total) = 0;
};

class DownloadWindowFactory {
public:
    virtual ~DownloadWindowFactory() = default;
    // Shows a window for the download of `url`. `cancel` is called when the person
    // presses Cancel or closes the window.
    virtual std::unique_ptr<DownloadWindow> open(const QString &url, std::function<void()> cancel) = 0;
};

} // namespace nct
