// The fixed table of conversions from a stored basic type to the type the
// running code asks for (integer widths and signedness, bool, float/double,
// class IDs to class records).
#pragma once

// Fills the conversion table once per process; later calls do nothing, also
// after CleanupStoredValueConversions.
void RegisterStoredValueConversions();
// Empties the table at shutdown; it is not filled again.
void CleanupStoredValueConversions();
