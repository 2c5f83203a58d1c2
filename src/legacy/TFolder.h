#pragma once

#include "project/ProjectDescription.h"

#include <memory>
#include <vector>

/// A named folder of the old model owning its children, each with a link to it.
template <class T> class TFolder : public NameAndComment
{
public:
    TFolder() = default;
    TFolder(const TFolder&) = delete;
    TFolder& operator=(const TFolder&) = delete;
    ~TFolder() override { ClearChildren(); }

    /// The children deleted, the last first.
    virtual void ClearChildren()
    {
        while (!m_children.empty())
            m_children.pop_back();
    }
    /// Appends child; its parent becomes this folder.
    T& AddChild(std::unique_ptr<T> child)
    {
        static_cast<TFolder*>(child.get())->m_parentFolder = this;
        m_children.push_back(std::move(child));
        return *m_children.back();
    }

    [[nodiscard]] int GetChildCount() const { return int(m_children.size()); }
    [[nodiscard]] T& GetChild(int index) const { return *m_children[std::size_t(index)]; }
    [[nodiscard]] TFolder* GetParentFolder() const { return m_parentFolder; }

private:
    TFolder* m_parentFolder = nullptr; // not owned
    std::vector<std::unique_ptr<T>> m_children;
};

/// A TFolder with one of its children as the reference.
template <class T> class TFolderRef : public TFolder<T>
{
public:
    void ClearChildren() override
    {
        m_reference = nullptr;
        TFolder<T>::ClearChildren();
    }
    /// Null when there is none; not owned.
    [[nodiscard]] T* GetReference() const { return m_reference; }
    void SetReference(T* child) { m_reference = child; }

private:
    T* m_reference = nullptr;
};

/// An owned list of entries with one of them as the reference.
template <class T> class NGelContainerRef
{
public:
    T& Add(std::unique_ptr<T> entry)
    {
        m_entries.push_back(std::move(entry));
        return *m_entries.back();
    }
    void Clear()
    {
        m_reference = nullptr;
        m_entries.clear();
    }
    [[nodiscard]] int GetCount() const { return int(m_entries.size()); }
    [[nodiscard]] T& GetAt(int index) const { return *m_entries[std::size_t(index)]; }
    [[nodiscard]] T* GetReference() const { return m_reference; }
    void SetReference(T* entry) { m_reference = entry; }

private:
    std::vector<std::unique_ptr<T>> m_entries;
    T* m_reference = nullptr; // one of the entries
};
