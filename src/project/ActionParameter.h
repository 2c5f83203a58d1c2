#pragma once

/// The base of the parameters that the workspace tree's multi-item actions receive.
class ActionParameter
{
public:
    ActionParameter() = default;
    ActionParameter(const ActionParameter&) = default;
    ActionParameter& operator=(const ActionParameter&) = default;
    virtual ~ActionParameter() = default;
};
