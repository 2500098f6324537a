// Build tool: writes the program's window icon as PNG files in the freedesktop hicolor
// theme layout, so an installed copy shows the same picture in menus and docks.
//
//   tidewell-icon-pngs ICON OUT_DIR NAME SIZE...
//
// writes OUT_DIR/SIZExSIZE/apps/NAME.png for each SIZE. Each size is made from the
// smallest picture in ICON at least that big (the largest when none is), scaled smoothly,
// so sizes the icon carries come out unchanged.
#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QImageReader>
#include <cstdio>
#include <vector>

namespace {

std::vector<QImage> read_all_pictures(const QString& path) {
    std::vector<QImage> pictures;
    QImageReader reader(path);
    do {
        QImage picture = reader.read();
        if (picture.isNull()) break;
        pictures.push_back(picture.convertToFormat(QImage::Format_ARGB32));
    } while (reader.jumpToNextImage());
    return pictures;
}

const QImage* source_for(const std::vector<QImage>& pictures, int size) {
    const QImage* best = nullptr;
    for (const QImage& picture : pictures) {
        const int side = std::min(picture.width(), picture.height());
        const int best_side = best ? std::min(best->width(), best->height()) : 0;
        const bool big_enough = side >= size;
        const bool best_big_enough = best_side >= size;
        if (!best || (big_enough && (!best_big_enough || side < best_side)) ||
            (!big_enough && !best_big_enough && side > best_side)) {
            best = &picture;
        }
    }
    return best;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);  // image format plugins are found through it
    if (argc < 5) {
        std::fprintf(stderr, "usage: %s ICON OUT_DIR NAME SIZE...\n", argv[0]);
        return 2;
    }
    const QString icon = QString::fromLocal8Bit(argv[1]);
    const QDir out(QString::fromLocal8Bit(argv[2]));
    const QString name = QString::fromLocal8Bit(argv[3]);
    const std::vector<QImage> pictures = read_all_pictures(icon);
    if (pictures.empty()) {
        std::fprintf(stderr, "%s: no picture could be read from %s\n", argv[0], argv[1]);
        return 1;
    }
    for (int i = 4; i < argc; ++i) {
        const int size = QString::fromLocal8Bit(argv[i]).toInt();
        if (size <= 0) {
            std::fprintf(stderr, "%s: not a size: %s\n", argv[0], argv[i]);
            return 2;
        }
        const QImage& source = *source_for(pictures, size);
        const QImage picture =
            source.size() == QSize(size, size)
                ? source
                : source.scaled(size, size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        const QString folder = QStringLiteral("%1x%1/apps").arg(size);
        const QString file = out.filePath(folder + "/" + name + ".png");
        if (!out.mkpath(folder) || !picture.save(file, "PNG")) {
            std::fprintf(stderr, "%s: could not write %s\n", argv[0], qPrintable(file));
            return 1;
        }
    }
    return 0;
}
