#pragma once

#include <QString>

// The program's identity: the title shown in captions and messages, the maker's name that forms the
// settings key, and the version numbers.
namespace dossaro {

QString appTitle();
QString companyName();
int versionMajor();
int versionMinor();
int versionRevision();

// "3.1" when the revision is 0, "3.1.3" otherwise.
QString versionNumber(int major, int minor, int revision);
// "Version 3.1" when the revision is 0, "Version 3.1.3" otherwise.
QString versionLabel(int major, int minor, int revision);

} // namespace dossaro
