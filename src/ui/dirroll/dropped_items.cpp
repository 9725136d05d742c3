/*
 * Turns drag data into the engine's DroppedItem list. canTakeDrop decides whether a drag is
 * accepted, and droppedItems converts the data once dropped.
 */
#include "ui/dirroll/dropped_items.h"

#include <QFileInfo>
#include <QMimeData>
#include <QUrl>

#include "ui/common/qt_host.h"

namespace dr::ui {

bool canTakeDrop(const QMimeData* data) { return data && (data->hasUrls() || data->hasText()); }

// URLs take precedence, so text alongside them is ignored. Null data gives an empty list. The
// second value marks local paths, and the third is true only for an existing folder.
std::vector<dr::roll::DroppedItem> droppedItems(const QMimeData* data) {
    std::vector<dr::roll::DroppedItem> out;
    if (!data) return out;
    if (data->hasUrls()) {
        for (const QUrl& u : data->urls()) {
            if (u.isLocalFile()) {
                const QString path = u.toLocalFile();
                out.push_back({ss(path), true, QFileInfo(path).isDir()});
            } else {
                out.push_back({ss(u.toString()), false, false});
            }
        }
    } else if (data->hasText()) {
        out.push_back({ss(data->text()), false, false});
    }
    return out;
}

} // namespace dr::ui
