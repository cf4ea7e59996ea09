#pragma once

#include "documents/machine_record.h"
#include "documents/material_record.h"
#include "documents/xml_document.h"

namespace halvorn {

// The stored form of one library entry, shared by the library updates and the generator of the
// shipped libraries, so that both write the same bytes.

/// Fills an empty MATERIAL element from the record: attributes NAME, DEFAULT, IMAGE, VERSION,
/// IMAGETYPE, then the children DATA and BMP.
void WriteMaterialElement(pugi::xml_document& doc, pugi::xml_node element,
                          const MaterialRecord& record);

/// Fills an empty MODEL element from the model: NAME, then POWER ("%.0f"), MAXSPEED ("%.2f"),
/// TURNTIME, SPOTSIZE ("%.4f"), DPI, LENSSIZE ("%.4f") and the lists WATTS/WATT,
/// LENSSIZES/LENSSIZE, SPOTSIZES/SPOTSIZE, RESOLUTION/DPI.
void WriteModelElement(pugi::xml_document& doc, pugi::xml_node element, const MachineModel& model);

}  // namespace halvorn
