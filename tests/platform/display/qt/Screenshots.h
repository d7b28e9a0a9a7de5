#pragma once
// Pictures of the windows as the window view shows them, checked against the reference pictures kept in
// references/ beside this file. Two pictures look alike when they differ only as a change of font hinting
// makes them differ: compared in cells of 8 x 8 pixels by their mean colour, hardly a cell may differ by
// much, while a control missing, moved or drawn in another state moves several.

#include <string>
#include <vector>

#include <QImage>
#include <QWidget>

struct Likeness {
    bool sameSize = false;
    int cells = 0;
    // Cells whose mean colour differs by more than a hinting change makes it differ.
    int differingCells = 0;

    bool Alike() const;
};

Likeness Compare(const QImage& picture, const QImage& reference);

// A top-level window as the screen shows it, without the frame a window manager draws, with the windows
// `above` it (a message box over its owner) painted in where they lie, a line where their frames would be.
// On the display's thread.
QImage Screenshot(QWidget& window, const std::vector<QWidget*>& above = {});

// Expects the picture to look like references/<name>.png; when it does not, it is saved beside the test
// program as screenshots/<name>.png, and the failure says where. With USERINSTALLER_UPDATE_REFERENCES=1 in
// the environment the picture becomes the reference instead (look at it before committing it).
void ExpectLooksLikeReference(const QImage& picture, const std::string& name);
