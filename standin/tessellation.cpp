/*
 * Copies stored tessellations into records for the host. Plain fields are assigned directly, while
 * arrays go through the Loan, which receives the pointer and count fields of the record. Faces and
 * texts are nested: their array of records is obtained first and then filled element by element
 * from the same loan.
 */
#include "standin/tessellation.h"

#include "standin/sdk/exports.h"

namespace ZR::StandIn {
namespace {

void DescribeBase(const Tessellation& tessellation, TessBaseData& record, Loan& loan) {
  loan.Array(record.coordinates, record.coordinateCount, tessellation.coordinates);
}

void DescribeFace(const TessFace& face, TessFaceData& record, Loan& loan) {
  // A face with kNoStyle leaves styles and styleCount as they came; any other style becomes an
  // array of one element.
  if (face.style != kNoStyle) loan.Elements(record.styles, record.styleCount, 1)[0] = face.style;
  record.wireStart = face.wireStart;
  loan.Array(record.wireSizes, record.wireCount, face.wireSizes);
  record.usedGroups = face.usedGroups;
  record.dataStart = face.dataStart;
  loan.Array(record.sizes, record.sizeCount, face.sizes);
  record.coloursHaveAlpha = face.coloursHaveAlpha;
  loan.Array(record.colourBytes, record.colourByteCount, face.colourBytes);
  record.textureSetCount = face.textureSetCount;
}

void DescribeTess3D(const Tess3D& tess, Tess3DData& record, Loan& loan) {
  loan.Array(record.normals, record.normalCoordinateCount, tess.normals);
  loan.Array(record.textureCoordinates, record.textureCoordinateCount, tess.textureCoordinates);
  loan.Array(record.indices, record.indexCount, tess.indices);
  loan.Array(record.wireIndices, record.wireIndexCount, tess.wireIndices);
  // Sized by tess.faces, so index i is valid in both and the order of the faces is kept.
  const auto faces = loan.Elements(record.faces, record.faceCount, tess.faces.size());
  for (size_t i = 0; i < faces.size(); ++i) DescribeFace(tess.faces[i], faces[i], loan);
}

void DescribeWire(const Tess3DWire& wire, Tess3DWireData& record, Loan& loan) {
  loan.Array(record.words, record.wordCount, wire.words);
}

void DescribeMarkup(const TessMarkup& markup, TessMarkupData& record, Loan& loan) {
  loan.Array(record.codes, record.codeCount, markup.codes);
  const auto texts = loan.Elements(record.texts, record.textCount, markup.texts.size());
  for (size_t i = 0; i < texts.size(); ++i) loan.Characters(texts[i], markup.texts[i]);
  record.behaviour = markup.behaviour;
}

const Exports exports{
    Getter<DescribeBase>(),
    Getter<DescribeTess3D>(),
    Getter<DescribeWire>(),
    Getter<DescribeMarkup>(),
};

}  // namespace

}  // namespace ZR::StandIn
