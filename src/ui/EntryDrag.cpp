/*
 * Writes and recognises the explorer's own drag data: the view a drag came from and the window's
 * token, joined by a space.
 */
#include "ui/EntryDrag.h"

#include <QMimeData>

namespace dossaro::entry_drag {

namespace {

QByteArray originName(Origin origin)
{
    switch (origin) {
    case Origin::Tree:
        return QByteArrayLiteral("tree");
    case Origin::List:
        return QByteArrayLiteral("list");
    case Origin::None:
        break;
    }
    return {};
}

} // namespace

void write(QMimeData* data, Origin origin, const QByteArray& token, const QString& text)
{
    data->setText(text);
    // The custom format holds, for example, "tree " followed by the token, and the plain text is
    // set next to it for other programs.
    data->setData(kFormat, originName(origin) + ' ' + token);
}

Origin read(const QMimeData* data, const QByteArray& token)
{
    // A missing format, null data or an empty token answer None, so a drag can never be matched
    // against an empty token.
    if (!data || token.isEmpty() || !data->hasFormat(kFormat)) {
        return Origin::None;
    }
    const QByteArray value = data->data(kFormat);
    // Only the exact bytes written for Tree or List are accepted; anything else, even with the
    // right token, is None.
    for (Origin origin : {Origin::Tree, Origin::List}) {
        if (value == originName(origin) + ' ' + token) {
            return origin;
        }
    }
    return Origin::None;
}

} // namespace dossaro::entry_drag
