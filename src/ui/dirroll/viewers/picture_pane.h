#pragma once
// The picture pane `picFile`: the picture drawn at its own size from the top
// left corner and cut at the pane's edges. Pictures are decoded on a worker
// thread, and only the part the pane shows where the format allows it
// (JPEG), so a 50-megapixel photo shows at once; a newer request cancels an
// older one mid-read, so clicking through a list never queues decodes up.
// Files are read as every viewer reads them: regular files only, never past
// their size.
#include <QImage>
#include <QThreadPool>
#include <QWidget>
#include <atomic>
#include <functional>
#include <memory>
#include <string>

namespace dr::ui {

class PicturePane : public QWidget {
    Q_OBJECT
public:
    explicit PicturePane(QWidget* parent = nullptr);
    ~PicturePane() override;

    // Starts showing the picture (the pane is empty until it is decoded).
    void showFile(const std::string& path);
    void clear();
    const std::string& file() const { return file_; }
    bool loading() const { return loading_; }
    const QImage& image() const { return image_; }   // what was decoded (maybe only the part shown)
    QSize pictureSize() const { return full_; }      // the whole picture's size
    QByteArray format() const { return format_; }

    // The whole picture, read now (Copy Picture to Clipboard). Null when it cannot be read.
    static QImage readWhole(const std::string& path);

    // Called with the file whose picture could not be read.
    std::function<void(const std::string&)> onError;

signals:
    void pictureShown(bool ok); // a decode ended (ok false: the pane is empty)
    void popupRequested(const QPoint& globalPos);
    void leftClicked();

protected:
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;

private:
    void start(QSize want);
    void growIfCut();
    void finished(quint64 generation, const QImage& img, QSize full, const QByteArray& format, bool ok);

    QThreadPool pool_;
    std::shared_ptr<std::atomic<bool>> cancel_;
    quint64 generation_ = 0;
    std::string file_;
    QImage image_;
    QSize full_;
    QByteArray format_;
    bool loading_ = false;
};

} // namespace dr::ui
