// The table model over the engine's file list.
#include <QColor>
#include <QFont>

#include "dirroll/core/file_list.h"
#include "ui/dirroll/files_table_model.h"
#include "window_fixture.h"

using namespace drtest;
namespace roll = dr::roll;

namespace {
// Builds one row's fields with a fixed path, type and time; every other field stays empty from the
// value-initialisation.
roll::FileList::Fields row(std::string_view name, std::string_view size) {
    roll::FileList::Fields f{};
    f[roll::Filename] = name;
    f[roll::Path] = "/d/";
    f[roll::Size] = size;
    f[roll::Type] = "TXT";
    f[roll::Modified] = "2026-12-10 09:15";
    return f;
}
} // namespace

TEST(FilesTableModel, CellsCheckBoxesColoursAndBold) {
    qtApp();
    roll::FileList files;
    // The second argument is the row colour in the 0x00BBGGRR layout; the third, true, makes row b
    // tagged, as its checked box later shows.
    files.append(row("a.txt", "        100"), 0x800080);
    files.append(row("b.txt", "      2,000"), 0, true);
    dr::ui::FilesTableModel m(files);
    ASSERT_EQ(m.rowCount(), 2);
    // One column per field, 14 in all.
    ASSERT_EQ(m.columnCount(), 14);

    EXPECT_EQ(m.headerData(roll::Size, Qt::Horizontal, Qt::DisplayRole).toString().toStdString(), "Size");
    EXPECT_EQ(m.index(0, roll::Filename).data().toString().toStdString(), "a.txt");
    // The size was appended with leading spaces; the cell shows it without them.
    EXPECT_EQ(m.index(1, roll::Size).data().toString().toStdString(), "2,000");
    EXPECT_EQ(m.index(1, roll::Size).data(Qt::TextAlignmentRole).toInt() & Qt::AlignRight, Qt::AlignRight);
    // The FullFilename column carries no text, only a check box.
    EXPECT_FALSE(m.index(0, roll::FullFilename).data().isValid());
    EXPECT_EQ(m.index(0, roll::FullFilename).data(Qt::CheckStateRole).toInt(), Qt::Unchecked);
    EXPECT_EQ(m.index(1, roll::FullFilename).data(Qt::CheckStateRole).toInt(), Qt::Checked);
    EXPECT_TRUE(m.flags(m.index(0, roll::FullFilename)) & Qt::ItemIsUserCheckable);
    EXPECT_FALSE(m.flags(m.index(0, roll::Filename)) & Qt::ItemIsUserCheckable);

    // Colours are 0x00BBGGRR; columns 2 to 6 take them.
    EXPECT_EQ(m.index(0, roll::Type).data(Qt::ForegroundRole).value<QColor>(), QColor(0x80, 0x00, 0x80));
    // A coloured row still gives the Created column no colour.
    EXPECT_FALSE(m.index(0, roll::Created).data(Qt::ForegroundRole).isValid());
    // Colour 0 on row b means no colour at all, not black.
    EXPECT_FALSE(m.index(1, roll::Filename).data(Qt::ForegroundRole).isValid());
    // colourOf(0xC0) gives red 0xC0, showing the lowest byte is red.
    EXPECT_EQ(dr::ui::colourOf(0xC0), QColor(0xC0, 0, 0));

    // A change made on the list is seen by the model at once; only Filename turns bold, and
    // Modified gets no font.
    files.setBold(0, true);
    EXPECT_TRUE(m.index(0, roll::Filename).data(Qt::FontRole).value<QFont>().bold());
    EXPECT_FALSE(m.index(0, roll::Modified).data(Qt::FontRole).isValid());

    int toggled = -1;
    // Packs row and state into one int: ticking row r gives r, unticking gives -r-10, so a tick on
    // row 0 (0) differs from an untick on row 0 (-10).
    m.onTagToggled = [&](int r, bool on) { toggled = on ? r : -r - 10; };
    EXPECT_TRUE(m.setData(m.index(0, roll::FullFilename), Qt::Checked, Qt::CheckStateRole));
    EXPECT_TRUE(files.tagged(0));
    EXPECT_EQ(toggled, 0);
    // A check state on a column without a box is refused.
    EXPECT_FALSE(m.setData(m.index(0, roll::Filename), Qt::Checked, Qt::CheckStateRole));
}

TEST(FilesTableModel, FollowsTheEnginesChanges) {
    qtApp();
    roll::FileList files;
    dr::ui::FilesTableModel m(files);
    int inserted = 0, reset = 0, layout = 0;
    QObject::connect(&m, &QAbstractItemModel::rowsInserted, [&] { ++inserted; });
    QObject::connect(&m, &QAbstractItemModel::modelReset, [&] { ++reset; });
    QObject::connect(&m, &QAbstractItemModel::layoutChanged, [&] { ++layout; });

    files.append(row("b", "1"));
    files.append(row("a", "2"));
    EXPECT_EQ(m.rowCount(), 0); // appended rows are announced in batches
    // publish announces the pending rows in one batch: two rows, one rowsInserted signal.
    files.publish();
    EXPECT_EQ(m.rowCount(), 2);
    EXPECT_EQ(inserted, 1);

    // A column click sorts in place, seen as layoutChanged rather than a reset.
    files.columnClick(roll::Filename);
    EXPECT_EQ(layout, 1);
    EXPECT_EQ(m.index(0, roll::Filename).data().toString().toStdString(), "b"); // descending first

    // removeRow shrinks the model at once, with the remaining row moving up.
    files.removeRow(0);
    EXPECT_EQ(m.rowCount(), 1);
    EXPECT_EQ(m.index(0, roll::Filename).data().toString().toStdString(), "a");
    // A row past the end gives invalid data.
    EXPECT_FALSE(m.index(5, roll::Filename).data().isValid());

    files.clear();
    EXPECT_EQ(m.rowCount(), 0);
    // Clearing the list resets the model at least once.
    EXPECT_GE(reset, 1);
}
