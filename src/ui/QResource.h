#pragma once

/// The identifier of a resource of the program.
class QResource
{
public:
    explicit QResource(int identifier) : m_identifier(identifier) {}
    virtual ~QResource() = default;

    [[nodiscard]] int GetIdentifier() const { return m_identifier; }

private:
    int m_identifier;
};

/// The dialog resource of a window.
class QWindowResource : public QResource
{
public:
    using QResource::QResource;
};

/// A cursor resource; 0 and 0x7F00 name the system arrow, 32514 the system wait cursor.
class QCursorResource : public QResource
{
public:
    using QResource::QResource;
};
