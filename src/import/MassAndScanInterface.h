/*
 * Declares a getter and a setter for both ends of three windows, all as doubles; it stores nothing
 * and checks no order between minimum and maximum.
 */
#pragma once

/// The mass, time and scan windows of a parse, read by the readers.
class MassAndScanInterface
{
public:
    // Virtual so that an implementation can be deleted through this interface.
    virtual ~MassAndScanInterface() = default;
    [[nodiscard]] virtual double GetMinMass() const = 0;
    [[nodiscard]] virtual double GetMaxMass() const = 0;
    [[nodiscard]] virtual double GetMinTime() const = 0;
    [[nodiscard]] virtual double GetMaxTime() const = 0;
    [[nodiscard]] virtual double GetMinScan() const = 0;
    [[nodiscard]] virtual double GetMaxScan() const = 0;
    virtual void SetMinMass(double value) = 0;
    virtual void SetMaxMass(double value) = 0;
    virtual void SetMinTime(double value) = 0;
    virtual void SetMaxTime(double value) = 0;
    virtual void SetMinScan(double value) = 0;
    virtual void SetMaxScan(double value) = 0;
};
