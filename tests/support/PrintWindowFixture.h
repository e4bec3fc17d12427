#pragma once

#include "print/PrintWindow.h"
#include "support/ChildFinder.h"
#include "support/RecordingMessageService.h"
#include "support/TestProgramFolder.h"

#include <QString>
#include <QtGlobal>

#include <memory>

class QTreeView;

namespace dossaro::test {

// The print window on the print sample (see PrintTestFolder.h), with the build's report definitions in the
// program folder and the messages recorded. A test class derives from QObject first, then from this; its
// init() calls setUp() and its cleanup() tearDown().
class PrintWindowFixture
{
protected:
    void setUp();
    void tearDown();

    // Shows the window on the entry at `path` (display names, "" for the root), printed on a fixed date.
    void open(const QString& path, const QString& description = {});
    // The window's control named `name`; a missing one is named in the log before the test trips on it.
    template <typename T> T* get(const char* name) const
    {
        T* widget = child<T>(m_window.get(), name);
        if (!widget) {
            qWarning("no %s", name);
        }
        return widget;
    }
    QTreeView* list() const;
    void click(const char* name);

    std::unique_ptr<TestProgramFolder> m_folder;
    std::unique_ptr<RecordingMessageService> m_messages;
    std::unique_ptr<PrintWindow> m_window;
};

} // namespace dossaro::test
