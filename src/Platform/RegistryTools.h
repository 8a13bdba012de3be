// Key texts and small registry helpers: naming root keys ("HKCU", "HKEY_LOCAL_MACHINE"),
// splitting "ROOT\path" texts, reading a string in one call, the user's file-type choice.
#pragma once

#include "Platform/Registry.h"

#include <string>

// Installer's table (full or short name of the seven roots, "HKPD" and "HKDD" included).
// The text is upper-cased, one leading "\" dropped, the part before the next "\" looked up.
// Raises ERegistryException "Cannot extract registry root from empty Key" or
// "Unknown registry root of Key %s".
HKEY RootFromKey(const std::string& key);

// Everything from the "\" after the root on ("HKCU\Software\X" -> "\Software\X"); "" when the
// text names only the root. Raises "Cannot extract registry KeyName from empty Key".
std::string PathFromKey(const std::string& key);

// The root's full name followed by path ("\" put in front of a path that lacks one).
// Raises "Unknown registry root!".
std::string FullKeyName(HKEY root, const std::string& path);

// The string value name of key under root; "" when the key or value is missing (or not a string).
std::string ReadRegistryString(HKEY root, const std::string& key, const std::string& valueName);

// Player's table, looked up in the order HKLM, HKCU, HKCR, HKUS ("HKEY_USERS"), HKCC, by the
// upper-cased name. Raises "StrToRootKey failed. Unknown RootKey \"%s\"".
HKEY StrToRootKey(const std::string& name);

// The string valueName of "ROOT\path" (root named as StrToRootKey takes it), opened
// read-only; "" when absent. An unknown root raises as StrToRootKey does.
std::string ReadRegistryString(const std::string& keyText, const std::string& valueName);

// "HKEY_CURRENT_USER\Software\Microsoft\Windows\CurrentVersion\Explorer\FileExts\.ext\UserChoice"
// for the lower-cased extension, with a dot put in front when missing.
std::string UserChoiceKey(const std::string& extension);

// True when the "Progid" value under UserChoiceKey(extension) equals progIdPrefix + "." +
// the extension as given, lower-cased.
bool IsUserChoice(const std::string& progIdPrefix, const std::string& extension);
