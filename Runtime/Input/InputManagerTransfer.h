// The stored form of the input axes: buttons are key names in the data and
// key codes in memory.  Included only by the unit that instantiates the
// input manager's transfers.
#pragma once

#include "Runtime/Input/InputManager.h"
#include "Runtime/Serialize/SerializeTraits.h"

template<class TransferFunction>
void InputAxis::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(3);
    // A field the data lacks keeps its current value on a safe read.
    core::string name(m_Name.c_str());
    core::string descriptive(descriptiveName.c_str());
    core::string descriptiveNegative(descriptiveNegativeName.c_str());
    core::string buttons[4] = {KeyToString(negativeButton).c_str(), KeyToString(positiveButton).c_str(),
        KeyToString(altNegativeButton).c_str(), KeyToString(altPositiveButton).c_str()};
    transfer.Transfer(name, "m_Name");
    transfer.Transfer(descriptive, "descriptiveName");
    transfer.Transfer(descriptiveNegative, "descriptiveNegativeName");
    transfer.Transfer(buttons[0], "negativeButton");
    transfer.Transfer(buttons[1], "positiveButton");
    transfer.Transfer(buttons[2], "altNegativeButton");
    transfer.Transfer(buttons[3], "altPositiveButton");
    transfer.Transfer(gravity, "gravity");
    transfer.Transfer(dead, "dead");
    transfer.Transfer(sensitivity, "sensitivity");
    transfer.Transfer(snap, "snap");
    transfer.Transfer(invert, "invert");
    transfer.Align();
    transfer.Transfer(type, "type");
    transfer.Transfer(axis, "axis");
    transfer.Transfer(joyNum, "joyNum");
    if (transfer.IsReading())
    {
        SetName(std::string(name.c_str(), name.size()));
        descriptiveName.assign(descriptive.c_str(), descriptive.size());
        descriptiveNegativeName.assign(descriptiveNegative.c_str(), descriptiveNegative.size());
        negativeButton = StringToKey(std::string(buttons[0].c_str(), buttons[0].size()));
        positiveButton = StringToKey(std::string(buttons[1].c_str(), buttons[1].size()));
        altNegativeButton = StringToKey(std::string(buttons[2].c_str(), buttons[2].size()));
        altPositiveButton = StringToKey(std::string(buttons[3].c_str(), buttons[3].size()));
    }
}

// The manager's own fields after its base's: the axis list, version 2.
template<class TransferFunction>
void TransferInputManagerAxes(InputManager& input, TransferFunction& transfer)
{
    transfer.SetVersion(2);
    transfer.Transfer(input.GetAxes(), "m_Axes");
    transfer.Align();
    if (transfer.IsReading() && transfer.IsVersionSmallerOrEqual(1))
        input.AddSubmitCancelAxes();
}
