#pragma once

// The pictures of the main window's buttons and its window icon. A picture comes from the
// desktop's icon theme when it has one of that meaning, else it is drawn here, so every button
// shows a picture on any desktop.

class QIcon;

QIcon DirectoryButtonIcon(); // choose a directory
QIcon FileButtonIcon(); // pick files
QIcon PreviewIcon(); // a page under a magnifying glass
QIcon PortraitIcon(); // an upright page; on a coloured field while chosen (QIcon::On)
QIcon LandscapeIcon(); // a page on its side; the same
QIcon MarginsIcon(); // a page with its margins
QIcon DistanceIcon(); // four cells with gaps between them
QIcon CaptionFontIcon(); // the caption font
QIcon AboutIcon();
QIcon PrintIcon();
QIcon CancelJobIcon();
QIcon ExitIcon();

// The program's own icon (an SVG compiled into the program).
QIcon MosaikorIcon();
