#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <QUrl>

// File names on Linux are bytes. Qt reads and writes them as UTF-8, which
// loses the bytes of a name that is not UTF-8 (a file named on another
// system). The programs hold a path as a QString in which each such byte is
// one lone surrogate, U+DC80 to U+DCFF, a code unit that no UTF-8 text
// decodes to, and give the system the same bytes back. Every file-system call
// on a report's path goes through here, not through Qt's file classes.
namespace NativePath {

// The path that names aBytes: valid UTF-8 as text, every other byte kept.
QString FromBytes(QByteArrayView aBytes);
// The bytes of aPath for the system: FromBytes undone.
QByteArray ToBytes(const QString& aPath);
// aPath to show the user: the kept bytes as U+FFFD.
QString Shown(const QString& aPath);

// The program's arguments, argv[1] onwards, each read by FromBytes.
QStringList Arguments(int argc, char** argv);

// aPath made absolute against the working folder, "." and ".." resolved in
// the text (links are not followed).
QString Absolute(const QString& aPath);
// Every link followed to the end; empty when there is no such file, with
// the system's error number (ENOENT, ELOOP, ENAMETOOLONG, ...) in aError.
QString Canonical(const QString& aPath, int* aError = nullptr);
// The absolute folder that holds aPath, and the last part of its name.
QString FolderOf(const QString& aPath);
QString FileName(const QString& aPath);

bool Exists(const QString& aPath);
// Removes the name; false when it could not.
bool Remove(const QString& aPath);
// The file's mode bits (0 when it cannot be read) and whether this process
// may write it.
unsigned Mode(const QString& aPath);
bool IsWritable(const QString& aPath);

// Gives aPath the mode aMode, or the owner aUid and group aGid, where it has
// them not already. A file system that keeps no modes or owners (FAT: every
// file shows the owner and mode the volume was mounted with, and the calls
// fail with ENOSYS, ENOTSUP or, for a mode, EPERM) counts as done. False,
// with errno set, when a real change was refused or failed.
bool SetMode(const QString& aPath, unsigned aMode);
bool SetOwner(const QString& aPath, unsigned aUid, unsigned aGid);

// The system calls behind SetMode and SetOwner. Tests put stand-ins here that
// fail as a file system without owners and modes does; nothing else changes
// them.
struct TOwnershipCalls {
  int (*chmod)(const char* aPath, unsigned aMode);
  int (*chown)(const char* aPath, unsigned aUid, unsigned aGid);
};
TOwnershipCalls& OwnershipCalls();

// Opens aPath with open(2) flags; -1 with errno set when it cannot.
int Open(const QString& aPath, int aFlags, unsigned aMode = 0600);
// Creates a new empty file named aFolder/aPrefix followed by six random
// characters, readable and writable by its owner only; its path, or empty
// with the reason in aError.
QString CreateTempFile(const QString& aFolder, const QString& aPrefix, QString& aError);

// A shell pattern that matches aName only ("*", "?", "[" and "\\" escaped).
QString PatternFor(const QString& aName);

// The names of the plain files (links included) in aFolder that match one
// of the shell patterns aPatterns, as paths.
QStringList FilesMatching(const QString& aFolder, const QStringList& aPatterns);

// A file: URL of aPath that names its bytes, for the desktop's file browser.
QUrl LocalFileUrl(const QString& aPath);

// The text of the last system error.
QString SystemError();

}  // namespace NativePath
