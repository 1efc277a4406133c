#pragma once
// Where the pictures the player takes go, and under what names: the folder asked for, else the
// desktop's pictures folder (xdg-user-dir PICTURES), else the current folder; each file named
// by the date and time it was taken, and never written over another.

#include <ctime>
#include <optional>
#include <span>
#include <string>

namespace gs {

// The desktop's pictures folder, if it names one that is there.
std::optional<std::string> desktopPicturesFolder();

// asked when given, else the desktop's pictures folder, else ".".
std::string picturesFolder(const std::string& asked);

// "gravelsprint-20261226-102919.png" (as the page names its files), or "...-102919-2.png" for
// the second of that second.
std::string pictureFileName(const std::tm& local, int nth = 1);

// Writes bytes as a new file in folder named for the time local; returns its path, or nothing
// with the reason in error. No file is ever written over, and a file that could not be written
// whole is removed again.
std::optional<std::string> savePictureFile(const std::string& folder, const std::tm& local,
                                           std::span<const std::uint8_t> bytes, std::string& error);

}  // namespace gs
