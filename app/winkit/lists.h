// The pointer list and the string list. The pointer list does not own what it points to: whoever holds
// the list frees the objects. Indexes outside the list raise EListError.
#pragma once

#include "app/winkit/exception.h"

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

template <class T>
class TList {
public:
    int Count() const { return static_cast<int>(m_items.size()); }
    T* Items(int index) const { return m_items[Checked(index)]; }
    T* operator[](int index) const { return Items(index); }
    T* First() const { return Items(0); }
    T* Last() const { return Items(Count() - 1); }

    // Returns the index of the new entry.
    int Add(T* item) {
        m_items.push_back(item);
        return Count() - 1;
    }
    void Insert(int index, T* item) {
        if (index < 0 || index > Count()) throw EListError(index);
        m_items.insert(m_items.begin() + index, item);
    }
    void Delete(int index) { m_items.erase(m_items.begin() + Checked(index)); }
    // Removes the first entry equal to item; returns its former index, or -1.
    int Remove(T* item) {
        int index = IndexOf(item);
        if (index >= 0) Delete(index);
        return index;
    }
    int IndexOf(T* item) const {
        auto it = std::find(m_items.begin(), m_items.end(), item);
        return it == m_items.end() ? -1 : static_cast<int>(it - m_items.begin());
    }
    void Clear() { m_items.clear(); }
    // Orders by compare (negative: a before b). The order of equal entries is not kept.
    void Sort(const std::function<int(T* a, T* b)>& compare) {
        std::sort(m_items.begin(), m_items.end(), [&](T* a, T* b) { return compare(a, b) < 0; });
    }

    auto begin() const { return m_items.begin(); }
    auto end() const { return m_items.end(); }

private:
    size_t Checked(int index) const {
        if (index < 0 || index >= Count()) throw EListError(index);
        return static_cast<size_t>(index);
    }

    std::vector<T*> m_items;
};

class TStringList {
public:
    int Count() const { return static_cast<int>(m_strings.size()); }
    const std::wstring& Strings(int index) const { return m_strings[Checked(index)]; }
    const std::wstring& operator[](int index) const { return Strings(index); }
    void Put(int index, std::wstring text) { m_strings[Checked(index)] = std::move(text); }

    int Add(std::wstring text) {
        m_strings.push_back(std::move(text));
        return Count() - 1;
    }
    void Insert(int index, std::wstring text) {
        if (index < 0 || index > Count()) throw EListError(index);
        m_strings.insert(m_strings.begin() + index, std::move(text));
    }
    void Delete(int index) { m_strings.erase(m_strings.begin() + Checked(index)); }
    // Exact (case-sensitive) comparison; -1 when absent.
    int IndexOf(const std::wstring& text) const {
        auto it = std::find(m_strings.begin(), m_strings.end(), text);
        return it == m_strings.end() ? -1 : static_cast<int>(it - m_strings.begin());
    }
    void Clear() { m_strings.clear(); }
    // All entries, each followed by a line break (CR LF).
    std::wstring Text() const {
        std::wstring text;
        for (const auto& s : m_strings) text += s + L"\r\n";
        return text;
    }

    auto begin() const { return m_strings.begin(); }
    auto end() const { return m_strings.end(); }

private:
    size_t Checked(int index) const {
        if (index < 0 || index >= Count()) throw EListError(index);
        return static_cast<size_t>(index);
    }

    std::vector<std::wstring> m_strings;
};
