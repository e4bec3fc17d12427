#pragma once

#include <QByteArray>
#include <QString>

class QMimeData;

// What the explorer's own drags carry: the view they started from and a token of the window that started them,
// so that a drag from another window or program is never taken for one of ours. The entries themselves are read
// from the views' selections at the drop; the plain text (the dragged names) is for other programs only.
namespace dossaro::entry_drag {

inline const QString kFormat = QStringLiteral("application/x-dossaro-entries");

enum class Origin { None, Tree, List };

void write(QMimeData* data, Origin origin, const QByteArray& token, const QString& text);
// The origin of a drag started with `token`; None for any other data.
Origin read(const QMimeData* data, const QByteArray& token);

} // namespace dossaro::entry_drag
