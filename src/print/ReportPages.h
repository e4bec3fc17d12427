#pragma once

#include "db/PrintReads.h"
#include "print/ReportDefinition.h"

#include <QDate>
#include <QHash>
#include <QList>
#include <QSizeF>
#include <QString>
#include <QStringList>

#include <algorithm>

class QPainter;

// Rows printed as an index report: a title and heading on every page, then a table under repeated column
// headings, optionally grouped, and "Page n of m" at the foot.
namespace dossaro {

struct ReportTexts
{
    QString reportOwner;     // ReportOwner
    QString selectedRecords; // SelectedRecords: how the records were chosen
    QDate printDate;
};

class ReportPages
{
public:
    // The lines of a page's table under the repeated column headings. A group heading starts each group; a page
    // that begins inside a group repeats its heading, marked as continued. A cell's text too wide for its column
    // wraps within the cell and its row grows to the tallest cell; a row never splits across pages.
    struct Line
    {
        enum class Kind { GroupHeading, Row };
        Kind kind = Kind::Row;
        int row = 0; // the row shown, or the first row of the group
        bool continued = false;
        int lines = 1; // the table lines it takes
    };

    // `texts` needs its print date. The rows are laid out in pages once, here.
    ReportPages(ReportDefinition definition, QList<RecordRow> rows, ReportTexts texts, QSizeF pageSize);

    const ReportDefinition& definition() const { return m_definition; }
    const QList<RecordRow>& rows() const { return m_rows; }
    int pageCount() const { return std::max(1, static_cast<int>(m_pages.size())); }
    QList<Line> lines(int page) const;

    // The page, in points from the page's top-left.
    void paint(QPainter& painter, int page) const;

    // Exports: the group's field, then the columns' fields, and their titles.
    QStringList exportFields() const;
    QStringList exportHeader() const;
    QString pdfTitle() const { return m_definition.title; }

private:
    void paginate();

    ReportDefinition m_definition;
    QList<RecordRow> m_rows;
    ReportTexts m_texts;
    QSizeF m_pageSize;
    QList<QList<Line>> m_pages;
    // The rows with a cell wider than its column: per column, the lines its text prints on.
    QHash<int, QList<QStringList>> m_wrappedRows;
};

} // namespace dossaro
