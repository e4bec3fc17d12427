/*
 * Turns a row's entry code into its printed form, leaving a code of zero or below empty.
 */
#include "print/LabelCode.h"

#include "core/EntryCode.h"

namespace dossaro {

QString labelCodeText(const RecordRow& row)
{
    if (row.Entry_Code <= 0) {
        return {};
    }
    return entry_code::format(row.Entry_Code);
}

} // namespace dossaro
