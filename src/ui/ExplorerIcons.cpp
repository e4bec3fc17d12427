/*
 * Maps tree levels to image keys and loads the shipped SVG icon of a key, caching each lookup.
 */
#include "ui/ExplorerIcons.h"

#include <QFile>
#include <QHash>

// Q_INIT_RESOURCE cannot be used inside a namespace, so this wrapper sits at file scope.
static void initIconResources()
{
    Q_INIT_RESOURCE(icons);
}

namespace dossaro {

QString levelImageKey(Level level)
{
    switch (level) {
    case Level::FolderOwner:
        return QStringLiteral("FolderOwner");
    case Level::FileCabinet:
        return QStringLiteral("FileCabinet");
    case Level::HangingFolder:
        return QStringLiteral("HangingFolder");
    case Level::FileFolder:
        return QStringLiteral("FileFolder");
    case Level::Document:
        return QStringLiteral("Document");
    default:
        return QStringLiteral("Database");
    }
}

QIcon explorerIcon(const QString& imageKey)
{
    static QHash<QString, QIcon> cache;
    // The function-local static runs the lambda once, on the first call, so the resources are
    // registered before any path is tested.
    static const bool loaded = [] {
        initIconResources();
        return true;
    }();
    Q_UNUSED(loaded);
    const auto found = cache.constFind(imageKey);
    if (found != cache.constEnd()) {
        return *found;
    }
    const QString path = QStringLiteral(":/icons/") + imageKey + QStringLiteral(".svg");
    // A key with no icon file is cached as a null icon, so the missing file is looked up only
    // once.
    QIcon icon = QFile::exists(path) ? QIcon(path) : QIcon();
    cache.insert(imageKey, icon);
    return icon;
}

} // namespace dossaro
