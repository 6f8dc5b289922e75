// The exchange library's XML serialiser of persistent objects: the one a library installs in the
// serialiser slot (cipxml_serializer::set) so that the propagators can read and write the
// objects they carry. It knows the two simplified-representation types:
//
//   <ND_SimpRep_J03>
//     <item path="0 3 7"/>            one item per component, its path of component ids
//     <item/>                         an item without a path
//   </ND_SimpRep_J03>
//
//   <ND_SimpRepArray_L01 value="-2147483648">   the array's value (decimal int32)
//     <ND_SimpRep_J03>...</ND_SimpRep_J03>       each representation in turn
//   </ND_SimpRepArray_L01>
//
// Reading goes through the Xerces-C SAX parser; anything that is not one such document (bad
// XML, another element, a number that is not a decimal int32, text between the elements) reads
// as nothing.
#pragma once
#include <qfx/export.h>
#include <qfx/ndregistry.h>

class QFX_API cipXMLSoapSerializer : public cipxml_serializer {
public:
    cipXMLSoapSerializer() = default;
    ~cipXMLSoapSerializer() override;

    // A new representation or array (holding no reference) read from the rest of `input`; null
    // when it does not hold one.
    xobject* read(std::istream& input) override;
    // Writes a representation or an array as one XML document; false for null, for any other
    // object and when the stream fails.
    bool write(xobject* object, std::ostream& output) override;
};
