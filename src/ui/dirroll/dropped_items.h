#pragma once
// What a drag from the file manager carries, as the engine takes it: local
// files and folders by path; any other URL and plain text as text.
#include <vector>

#include "dirroll/core/profile_panel.h"

class QMimeData;

namespace dr::ui {

bool canTakeDrop(const QMimeData* data);
std::vector<dr::roll::DroppedItem> droppedItems(const QMimeData* data);

} // namespace dr::ui
