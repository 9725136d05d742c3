/*
 * Decodes pictures on `pool_` and paints the result unscaled. `showFile` clears the pane and
 * records the path, then `start` issues a decode with a fresh cancel flag and a new `generation_`
 * number. The worker reads through `UserFileDevice`, whose reads fail once that flag is set, and
 * posts the result to the GUI thread with a queued call to `finished`, which drops any result
 * whose generation is no longer current. When only a clipped part was decoded and the pane later
 * shows more, `growIfCut` starts a larger decode.
 */
#include "ui/dirroll/viewers/picture_pane.h"

#include <QIODevice>
#include <QImageReader>
#include <QMouseEvent>
#include <QPainter>
#include <QRunnable>

#include "dirroll/viewers/user_file.h"

namespace dr::ui {

namespace {

// Pictures up to this many megabytes decoded (Qt's default refuses ordinary 50-megapixel photos).
constexpr int kAllocationLimitMB = 2048;

// A user's file for the image reader; a read fails once the request was cancelled.
class UserFileDevice : public QIODevice {
public:
    UserFileDevice(dr::roll::UserFile file, std::shared_ptr<std::atomic<bool>> cancel)
        : file_(std::move(file)), cancel_(std::move(cancel)) {}
    // Not sequential, so the reader may seek. `readData` reads at `pos()`.
    bool isSequential() const override { return false; }
    qint64 size() const override { return static_cast<qint64>(file_.size()); }

protected:
    qint64 readData(char* data, qint64 max) override {
        // Returning -1 reports a read error, so the reader gives up mid-file once the request is
        // cancelled.
        if (cancel_ && cancel_->load()) return -1;
        return static_cast<qint64>(file_.readAt(static_cast<uint64_t>(pos()), data, static_cast<size_t>(max)));
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    dr::roll::UserFile file_;
    std::shared_ptr<std::atomic<bool>> cancel_;
};

struct Decoded {
    QImage image;
    QSize full;
    QByteArray format;
};

// Decodes the top-left `want` of the picture when the format can, else all of it.
bool decode(const std::string& path, QSize want, const std::shared_ptr<std::atomic<bool>>& cancel, Decoded& out) {
    dr::roll::UserFile f(path);
    if (!f.isOpen()) return false;
    UserFileDevice dev(std::move(f), cancel);
    dev.open(QIODevice::ReadOnly);
    QImageReader r(&dev);
    // Format and size come from the header, before `read()`.
    out.format = r.format();
    out.full = r.size();
    // The image is clipped only when both sizes are known, the handler supports `ClipRect`, and
    // the picture exceeds `want` in some direction. Example: 8000x6000 with a 1920x1200 want
    // decodes the top-left 1920x1200.
    if (want.isValid() && out.full.isValid() && r.supportsOption(QImageIOHandler::ClipRect) &&
        (out.full.width() > want.width() || out.full.height() > want.height()))
        r.setClipRect(QRect(QPoint(0, 0), out.full.boundedTo(want)));
    out.image = r.read();
    // When the header gave no size, the decoded image's size stands for it.
    if (!out.full.isValid()) out.full = out.image.size();
    // A cancelled decode counts as failed even when an image came out.
    return !out.image.isNull() && !(cancel && cancel->load());
}

} // namespace

PicturePane::PicturePane(QWidget* parent) : QWidget(parent) {
    // `setAllocationLimit` is static, so it applies to every image reader in the process.
    QImageReader::setAllocationLimit(kAllocationLimitMB);
    // Two workers: a cancelled decode may still be unwinding when the next begins.
    pool_.setMaxThreadCount(2);
    setAutoFillBackground(true);
    setContextMenuPolicy(Qt::CustomContextMenu);
    connect(this, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& p) { emit popupRequested(mapToGlobal(p)); });
}

PicturePane::~PicturePane() {
    // Cancels the running read, then waits, so no worker is still running code that uses `this`
    // after the pane is gone.
    if (cancel_) cancel_->store(true);
    pool_.waitForDone();
}

void PicturePane::clear() {
    if (cancel_) cancel_->store(true);
    cancel_.reset();
    // The new generation makes `finished` drop any result already queued.
    ++generation_;
    loading_ = false;
    file_.clear();
    image_ = QImage();
    full_ = QSize();
    format_.clear();
    update();
}

void PicturePane::showFile(const std::string& path) {
    clear();
    file_ = path;
    start(size());
}

void PicturePane::start(QSize want) {
    // A pane not laid out yet: a screenful.
    if (want.width() <= 0 || want.height() <= 0) want = QSize(1920, 1200);
    if (cancel_) cancel_->store(true);
    cancel_ = std::make_shared<std::atomic<bool>>(false);
    const quint64 gen = ++generation_;
    loading_ = true;
    // The worker gets its own copies of the flag and path, so it never reads members the GUI
    // thread may change.
    auto cancel = cancel_;
    const std::string path = file_;
    pool_.start([this, gen, cancel, path, want] {
        Decoded d;
        const bool ok = decode(path, want, cancel, d);
        // A cancelled job posts nothing at all.
        if (cancel->load()) return;
        QMetaObject::invokeMethod(
            this, [this, gen, d, ok] { finished(gen, d.image, d.full, d.format, ok); }, Qt::QueuedConnection);
    });
}

void PicturePane::finished(quint64 generation, const QImage& img, QSize full, const QByteArray& format, bool ok) {
    if (generation != generation_) return; // an older request
    loading_ = false;
    if (ok) {
        image_ = img;
        full_ = full;
        format_ = format;
    } else {
        image_ = QImage();
        full_ = QSize();
        if (onError) onError(file_);
    }
    update();
    emit pictureShown(ok);
    // The pane may have grown while decoding, so it checks again.
    if (ok) growIfCut();
}

void PicturePane::growIfCut() {
    // Only part of the picture was decoded and the pane now shows more of it.
    if (!file_.empty() && !loading_ && !image_.isNull() && image_.size() != full_ &&
        (width() > image_.width() || height() > image_.height()))
        start(size().expandedTo(image_.size()));
}

QImage PicturePane::readWhole(const std::string& path) {
    Decoded d;
    // No size and no cancel flag, so the whole picture is decoded on the calling thread.
    return decode(path, QSize(), nullptr, d) ? d.image : QImage();
}

void PicturePane::paintEvent(QPaintEvent*) {
    if (image_.isNull()) return;
    QPainter p(this);
    p.drawImage(QPoint(0, 0), image_);
}

void PicturePane::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    growIfCut();
}

void PicturePane::mousePressEvent(QMouseEvent* e) {
    if (e->button() == Qt::LeftButton) emit leftClicked();
    QWidget::mousePressEvent(e);
}

} // namespace dr::ui
