#include "db/RecordData.h"

namespace dossaro {

namespace {

constexpr std::array<QString RecordData::*, 5> kNameFields = {&RecordData::Folder_Owner, &RecordData::File_Cabinet,
                                                              &RecordData::Hanging_Folder, &RecordData::File_Folder,
                                                              &RecordData::Document};

} // namespace

const std::array<QString, 5>& levelNames()
{
    static const std::array<QString, 5> names = {kFolderOwnerLevel, kFileCabinetLevel, kHangingFolderLevel,
                                                 kFileFolderLevel, kDocumentLevel};
    return names;
}

const QString& levelName(int depth)
{
    return levelNames().at(static_cast<std::size_t>(depth - 1));
}

int levelDepth(const QString& level)
{
    const auto& names = levelNames();
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (names[i] == level) {
            return static_cast<int>(i) + 1;
        }
    }
    return 0;
}

const QString& pathName(const RecordData& record, int depth)
{
    return record.*kNameFields.at(static_cast<std::size_t>(depth - 1));
}

QString& pathName(RecordData& record, int depth)
{
    return record.*kNameFields.at(static_cast<std::size_t>(depth - 1));
}

QString GetEntryName(const RecordData& record, bool* ok)
{
    const int depth = levelDepth(record.Level);
    if (ok) {
        *ok = depth > 0;
    }
    return depth > 0 ? pathName(record, depth) : QString();
}

} // namespace dossaro
