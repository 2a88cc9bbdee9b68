/*
 * Cuts blanks and control characters from both ends and appends a backslash where none stands; an
 * empty path becomes "\".
 */
#include "app/toolkit/backslash.h"

std::wstring AddBackslash(const std::wstring& path) {
    size_t first = 0, last = path.size();
    while (first < last && path[first] <= L' ') ++first;
    while (last > first && path[last - 1] <= L' ') --last;
    std::wstring trimmed = path.substr(first, last - first);
    if (trimmed.empty() || trimmed.back() != L'\\') trimmed += L'\\';
    return trimmed;
}
