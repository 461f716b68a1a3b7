#pragma once
// The image store: the program's shared 16x16 icons by key and the two check box pictures.

#include <QIcon>
#include <QPixmap>
#include <QString>
#include <QStringList>

namespace parvane {

// An SVG (a file or a resource) drawn at `size` logical pixels, sharp at the device pixel ratio.
// A null pixmap when the SVG cannot be read.
QPixmap RenderSvg(const QString& path, int size, qreal ratio);

class frmImages {
public:
    static frmImages& instance(); // created on first use, lives to the end

    // The icon keys in list order: DirCompare, RenImages, DirDisplay, Replace, FontDisplay,
    // Drive, Print, PrintX, FolderOpen, File, ArrowGreenDbl, ArrowRedDbl, ArrowYellowDbl,
    // ArrowRedL, ArrowRedR, Checkmark, CheckAll, UncheckAll; then the keys added.
    QStringList Keys() const;

    // Adds the picture of a tool that brings its own (an SVG file or resource) under a new key;
    // a key the store has already keeps its picture. False when the SVG cannot be read.
    bool AddPicture(const QString& key, const QString& svgFile);

    // The 16x16 picture of a key (crisp on high-DPI screens), or a null pixmap for an unknown key.
    QPixmap GetPicture(const QString& key) const;
    QIcon GetIcon(const QString& key) const; // for toolbars and menus; null for an unknown key

    // The key whose picture is this one (the last in list order when several match), or "".
    QString MatchPicture(const QPixmap& picture) const;

    QPixmap CheckOn() const; // imgCheckON, 13x13 ticked box
    QPixmap CheckOff() const; // imgCheckOFF, 13x13 empty box

private:
    frmImages();
    struct Private;
    Private* d;
};

} // namespace parvane
