// The setup package: every installed file, carried inside the setup program as
// one resource, and the installed-file list "uninst.dat" written beside them.
//
// Package format: members back to back, each
//   4 bytes  name length N (unsigned, little-endian)
//   N bytes  name (ANSI, relative to the destination folder, no NUL; '\'
//            separates folders, '/' is read as one too)
//   4 bytes  size S (unsigned, little-endian); 0xFFFFFFFF marks a folder, no data
//   S bytes  data
// The package ends with its file, or at a member whose name is empty.
#pragma once
#include <windows.h>

// Size marker of a folder member.
const DWORD PACKAGE_FOLDER_SIZE = 0xFFFFFFFF;

// Writes the resource (type, id) of this program's module to a file, replacing
// any file of that name. True only when the file holds the whole resource.
// The file's path is UTF-16: the temporary folder may have a name that the
// ANSI code page cannot hold.
bool ExtractResourceToFile(WORD resourceId, LPCSTR resourceType, LPCWSTR filePath);

// Extracts every member of the package file into the destination folder (with
// or without a trailing backslash) and writes the installed-file list there.
// Returns true only when the package was read to its end, every member was
// written whole and at least one file was written: a member that could not be
// created, a failed write, a package that ends inside a member or holds a name
// too long for the reader, and a package that installs no file (it starts with
// the end mark, or holds no member) all give false. A member whose name is
// unsafe is neither written nor listed: its data are passed over, the members
// after it are unpacked, and the result is false. Unsafe are names that could
// reach outside the folder (a leading '\' or '/', a UNC path, any ':' as in a
// drive, or a component that is empty, "." or "..", or dots and spaces only),
// names with a component that is a Windows device (CON, PRN, AUX, NUL, COM0 to
// COM9, LPT0 to LPT9, COM and LPT with the superscript digits 1, 2 and 3,
// CONIN$, CONOUT$, in any case, with any extension), names holding a byte
// below 0x20, and "uninst.dat" itself (in any case).
// A package file that cannot be opened touches nothing and gives false. The
// package's path is UTF-16, the destination's ANSI.
bool UnpackPackage(LPCWSTR packagePath, LPCSTR destination);

// Deletes "uninst.dat" in the folder (which ends in a backslash).
void DeleteInstalledFileList(LPCSTR destination);

// Appends "<destination><name>\n" to "uninst.dat" in the folder (which ends in a
// backslash), creating the list as a hidden file when it is absent.
void AppendInstalledFile(LPCSTR destination, LPCSTR name);
