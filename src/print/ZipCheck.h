#pragma once

#include <QByteArray>
#include <QString>

// Checks a finished workbook before it reaches its target. The workbook library writes each part to a scratch
// file and zips it without checking its writes, so a full disk or a file-size limit yields a well-formed archive
// whose parts are cut short. A workbook passes when every entry inflates to its recorded size and checksum and
// every XML part ends by closing its root element.
namespace dossaro {

bool zipPartsComplete(const QByteArray& archive, QString* reason);

} // namespace dossaro
