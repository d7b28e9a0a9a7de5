/*
 * Compares pictures cell by cell: both are cut into 8-pixel squares, and a cell differs when its
 * mean moves by more than the tolerance in any colour channel. Compare counts such cells, and
 * Alike allows at most two, and only between pictures of one size. Screenshot grabs a window and
 * paints the boxes above it at their places. ExpectLooksLikeReference compares a picture with a
 * PNG under REFERENCE_DIRECTORY, rewrites that PNG instead when USERINSTALLER_UPDATE_REFERENCES is
 * "1", and on a mismatch saves the picture under SCREENSHOT_DIRECTORY.
 */
#include "Screenshots.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string_view>

#include <QColor>
#include <QPainter>

namespace {

constexpr int cellSize = 8;
// The most a cell's mean may move in any colour channel, of 255, and still count as the same cell: hinting
// the dialog font fully instead of not at all moves none by 24 (the largest by 16 to 23), while a push
// button missing or disabled moves several cells by 24 and more.
constexpr int cellTolerance = 24;
// The cells that may move further all the same.
constexpr int differingCellsAllowed = 2;

struct CellMean {
    int red = 0;
    int green = 0;
    int blue = 0;
};

// Cells at the right and bottom edges are clipped to the image. At width 220, the cell at left 216
// averages 4 columns. The count is never zero, since every cell starts inside the image.
CellMean MeanOf(const QImage& image, int left, int top) {
    long red = 0;
    long green = 0;
    long blue = 0;
    int count = 0;
    for (int y = top; y < std::min(top + cellSize, image.height()); ++y) {
        for (int x = left; x < std::min(left + cellSize, image.width()); ++x) {
            const QRgb pixel = image.pixel(x, y);
            red += qRed(pixel);
            green += qGreen(pixel);
            blue += qBlue(pixel);
            ++count;
        }
    }
    return {static_cast<int>(red / count), static_cast<int>(green / count), static_cast<int>(blue / count)};
}

// The tolerance is inclusive: means of 200 and 176 are 24 apart and count as the same, while 200
// and 175 differ.
bool Differ(const CellMean& one, const CellMean& other) {
    return std::max({std::abs(one.red - other.red), std::abs(one.green - other.green),
                     std::abs(one.blue - other.blue)}) > cellTolerance;
}

bool UpdatingReferences() {
    const char* const update = std::getenv("USERINSTALLER_UPDATE_REFERENCES");
    return update != nullptr && std::string_view(update) == "1";
}

} // namespace

bool Likeness::Alike() const {
    return sameSize && differingCells <= differingCellsAllowed;
}

// A reference that fails to load is a null image, so its size differs from any non-empty picture
// and it is never Alike.
Likeness Compare(const QImage& picture, const QImage& reference) {
    Likeness likeness;
    likeness.sameSize = picture.size() == reference.size();
    if (!likeness.sameSize) {
        return likeness;
    }
    // Both are converted to one format so that pixel() reads the same channels from each. A 220 by
    // 130 picture gives 28 by 17, that is 476 cells.
    const QImage one = picture.convertToFormat(QImage::Format_RGB32);
    const QImage other = reference.convertToFormat(QImage::Format_RGB32);
    for (int top = 0; top < one.height(); top += cellSize) {
        for (int left = 0; left < one.width(); left += cellSize) {
            ++likeness.cells;
            if (Differ(MeanOf(one, left, top), MeanOf(other, left, top))) {
                ++likeness.differingCells;
            }
        }
    }
    return likeness;
}

QImage Screenshot(QWidget& window, const std::vector<QWidget*>& above) {
    QImage picture = window.grab().toImage().convertToFormat(QImage::Format_RGB32);
    QPainter painter(&picture);
    for (QWidget* const box : above) {
        // The box's place relative to the window: a window at (100, 50) and a box at (140, 90) put
        // the box at (40, 40).
        const QRect where(box->geometry().topLeft() - window.geometry().topLeft(), box->size());
        painter.drawPixmap(where.topLeft(), box->grab());
        // Where the desktop would draw the window's frame, a line.
        painter.setPen(QColor(96, 96, 96));
        // With a one-pixel pen, drawRect covers one pixel more than the rectangle's width and
        // height, so the rectangle grown by one at the top left gives a line just outside the box
        // on every side.
        painter.drawRect(where.adjusted(-1, -1, 0, 0));
    }
    return picture;
}

void ExpectLooksLikeReference(const QImage& picture, const std::string& name) {
    const std::filesystem::path reference = std::filesystem::path(REFERENCE_DIRECTORY) / (name + ".png");
    // In update mode the picture becomes the reference and nothing is compared.
    if (UpdatingReferences()) {
        ASSERT_TRUE(picture.save(QString::fromStdString(reference.string()))) << reference;
        return;
    }
    const Likeness likeness = Compare(picture, QImage(QString::fromStdString(reference.string())));
    if (likeness.Alike()) {
        return;
    }
    const std::filesystem::path saved = std::filesystem::path(SCREENSHOT_DIRECTORY) / (name + ".png");
    std::filesystem::create_directories(saved.parent_path());
    picture.save(QString::fromStdString(saved.string()));
    ADD_FAILURE() << name << " does not look like its reference " << reference << ": "
                  << (likeness.sameSize ? std::to_string(likeness.differingCells) + " of " +
                                              std::to_string(likeness.cells) + " cells differ"
                                        : std::string("another size"))
                  << "; the picture is " << saved;
}
