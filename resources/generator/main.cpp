// skin_generator: draws the skin pictures, icons and video-window pictures of
// both programs and writes them as PNG files.
//
//   skin_generator <output folder> <list file>
//
// The list file names every picture the build embeds ("viewer/1.png", one a
// line). The run fails when the drawn pictures and the list differ, so the
// build never embeds a stale or missing picture.

#include "resources/generator/Pictures.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontInfo>
#include <QGuiApplication>
#include <QTextStream>

#include <cstdio>
#include <set>

namespace {

std::set<QString> readList(const QString& path)
{
    std::set<QString> names;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return names;
    QTextStream in(&file);
    while (!in.atEnd()) {
        const QString line = in.readLine().trimmed();
        if (!line.isEmpty())
            names.insert(line);
    }
    return names;
}

} // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() != 3) {
        std::fprintf(stderr, "usage: skin_generator <output folder> <list file>\n");
        return 2;
    }
    const QDir out(args[1]);
    const std::set<QString> expected = readList(args[2]);
    if (expected.empty()) {
        std::fprintf(stderr, "skin_generator: no pictures listed in %s\n", qPrintable(args[2]));
        return 2;
    }

    const QFontInfo font(dvr::skingen::skinFont(12));
    if (!font.family().contains(QLatin1String("DejaVu")))
        std::fprintf(stderr, "skin_generator: warning: DejaVu Sans not found, using %s\n",
                     qPrintable(font.family()));

    dvr::skingen::PictureSet set;
    dvr::skingen::addViewerPictures(set);
    dvr::skingen::addPlayerPictures(set);

    int failures = 0;
    std::set<QString> drawn;
    for (const auto& [name, image] : set.pictures()) {
        drawn.insert(name);
        const QString path = out.filePath(name);
        QDir().mkpath(QFileInfo(path).absolutePath());
        if (!image.save(path, "PNG")) {
            std::fprintf(stderr, "skin_generator: cannot write %s\n", qPrintable(path));
            ++failures;
        }
    }
    for (const QString& name : expected) {
        if (!drawn.count(name)) {
            std::fprintf(stderr, "skin_generator: %s is listed but not drawn\n", qPrintable(name));
            ++failures;
        }
    }
    for (const QString& name : drawn) {
        if (!expected.count(name)) {
            std::fprintf(stderr, "skin_generator: %s is drawn but not listed\n", qPrintable(name));
            ++failures;
        }
    }
    return failures == 0 ? 0 : 1;
}
