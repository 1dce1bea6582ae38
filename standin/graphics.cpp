/*
 * Keeps the global graphics tables and answers questions about their entries by index. Add
 * functions append an entry and return its index for later entries to store: a style names a
 * colour or a material, a texture application names a material and a definition, and a definition
 * names a picture. What is named therefore has to be added first. Entries are never removed, so an
 * index holds until a reset drops the tables. Where a table mixes two kinds of entry, std::get
 * throws if a reader asks for the wrong one.
 */
#include "standin/graphics.h"

#include <algorithm>
#include <variant>

#include "host/records/patterns.h"
#include "standin/sdk/exports.h"

namespace ZR::StandIn {
namespace {

// Material is plain data; this wrapper gives it an entity, which GetEntityOfIndex can hand out.
struct MaterialObject : Kind<EntityType::Material> {
  Material material;  // Its attributes have moved to the root base.
};

struct TextureTransformation : Object {
  Matrix4 matrix;
};

using Hatching = std::vector<HatchingLine>;

struct Tables : Object {
  std::vector<RgbColourData> colours;
  std::vector<Style> styles;
  // An Entity in here is that of a MaterialObject. Applications are stored directly and have no
  // entity.
  std::vector<std::variant<Entity, TextureApplication>> materials;
  std::vector<TextureDefinitionData> textureDefinitions;
  std::vector<Picture> pictures;
  std::vector<std::vector<double>> linePatterns;
  std::vector<std::variant<Hatching, SolidPatternData>> fillPatterns;
};

Tables* tables = nullptr;
// Without this, Global would go on using the tables from before the reset.
const OnReset forgetTables([] { tables = nullptr; });

// The tables are made on first use, so even a mere question creates them, with all counts at 0.
Tables& Global() {
  if (tables == nullptr) tables = &Add<Tables>();
  return *tables;
}

uint32_t SizeOf(const auto& table) { return static_cast<uint32_t>(table.size()); }

// The entry is taken by value, so callers can move large ones in. In a table of variants push_back
// wraps it in the right alternative. The first entry gets index 0.
uint32_t Append(auto& table, auto entry) {
  table.push_back(std::move(entry));
  return SizeOf(table) - 1;
}

void GetGlobal(Entity* global) { Required(global) = Global(); }

void DescribeGlobal(const Tables& global, GlobalData& record) {
  // This counts entries and isn't a bound for indices: three colours have the indices 0, 1 and 2
  // times kColourIndexStride.
  record.colourCount = SizeOf(global.colours);
  record.materialCount = SizeOf(global.materials);
  record.styleCount = SizeOf(global.styles);
}

// A colour lends nothing and stays out of the ledger: its release is the same call as the question
// for the colour of a style that has none.
Status GetColour(uint32_t index, RgbColourData* out) {
  RgbColourData& record = Checked(out);
  // This has to come before the test for multiples, which could turn the answer into an error. An
  // index between two multiples is an error, and at() throws for one past the last colour.
  if (index == kNoIndex) return Status::NoColour;
  if (index % kColourIndexStride != 0) return Status::Error;
  record = Global().colours.at(index / kColourIndexStride);
  return Status::Ok;
}

void DescribeStyle(uint32_t index, StyleData& record) { record = StyleRecordOf(index); }

// A texture application answers with its material, so that the whole table can be read.
void DescribeMaterial(uint32_t index, MaterialData& record) {
  if (const auto* application = std::get_if<TextureApplication>(&Global().materials.at(index))) {
    // Without a material the record stays as it came.
    if (application->material == kNoIndex) return;
    // Only one step is followed. If entry 0 is a material and entry 1 applies a texture to it,
    // both indices describe entry 0. An application that names another application makes the
    // std::get below throw.
    index = application->material;
  }
  const Entity entity = std::get<Entity>(Global().materials.at(index));
  const Material& material = Get<MaterialObject>(entity).material;
  record = {.ambientIndex = material.ambient,
            .diffuseIndex = material.diffuse,
            .emissiveIndex = material.emissive,
            .specularIndex = material.specular,
            .ambientAlpha = material.ambientAlpha,
            .diffuseAlpha = material.diffuseAlpha,
            .emissiveAlpha = material.emissiveAlpha,
            .specularAlpha = material.specularAlpha,
            .shininess = material.shininess};
}

void GetEntityOfIndex(uint32_t index, EntityType type, Entity* entity) {
  if (type != EntityType::Material) throw Refusal("a table without entities");
  // Unlike DescribeMaterial, this doesn't follow a texture application to its material but throws.
  Required(entity) = std::get<Entity>(Global().materials.at(index));
}

void IsTexture(uint32_t index, uint8_t* isTexture) {
  Required(isTexture) = std::holds_alternative<TextureApplication>(Global().materials.at(index));
}

void DescribeApplication(uint32_t index, TextureApplicationData& record) {
  const auto& application = std::get<TextureApplication>(Global().materials.at(index));
  // The indices go out as they are, kNoIndex included, so a caller has to test each before
  // following it.
  record.materialIndex = application.material;
  record.definitionIndex = application.definition;
  record.nextIndex = application.next;
}

void DescribeDefinition(uint32_t index, TextureDefinitionData& record) {
  // The table already holds finished records, because AddTextureDefinition does the conversion.
  record = Global().textureDefinitions.at(index);
}

void DescribeTransformation(const TextureTransformation& transformation,
                            TextureTransformationData& record) {
  record.matrix = transformation.matrix.elements;
}

void DescribePicture(uint32_t index, PictureData& record, Loan& loan) {
  const Picture& picture = Global().pictures.at(index);
  record.format = picture.format;
  record.width = picture.width;
  record.height = picture.height;
  // The byte count is that of the stored bytes. Whoever adds the picture has to make it fit the
  // width, height and format.
  loan.Array(record.bytes, record.byteCount, picture.bytes);
}

void DescribeLinePattern(uint32_t index, LinePatternData& record, Loan& loan) {
  loan.Array(record.lengths, record.lengthCount, Global().linePatterns.at(index));
}

// A caller needs this type to choose between the hatching and the solid getter, as each throws for
// the other's entries.
void GetFillPatternType(uint32_t index, EntityType* type) {
  const bool isHatching = std::holds_alternative<Hatching>(Global().fillPatterns.at(index));
  Required(type) = isHatching ? EntityType::HatchingPattern : EntityType::SolidPattern;
}

void DescribeHatching(uint32_t index, HatchingPatternData& record, Loan& loan) {
  const auto& hatching = std::get<Hatching>(Global().fillPatterns.at(index));
  // The stored lines differ in type from the record's, so the loan provides room for as many
  // records and the loop fills them in.
  const auto lines = loan.Elements(record.lines, record.lineCount, hatching.size());
  std::ranges::transform(hatching, lines.begin(), [](const HatchingLine& line) {
    return HatchingLineData{
        .origin = line.origin.ToRecord(), .offset = line.offset.ToRecord(), .angle = line.angle};
  });
}

void DescribeSolid(uint32_t index, SolidPatternData& record) {
  record = std::get<SolidPatternData>(Global().fillPatterns.at(index));
}

const Exports exports{
    Getter<DescribeGlobal>(),
    Getter<DescribeStyle>(),
    Getter<DescribeMaterial>(),
    Getter<DescribeApplication>(),
    Getter<DescribeDefinition>(),
    Getter<DescribeTransformation>(),
    Getter<DescribePicture>(),
    Getter<DescribeLinePattern>(),
    Getter<DescribeHatching>(),
    Getter<DescribeSolid>(),
    Function<&Api::KVXGlobalGetPointer, GetGlobal>(),
    Function<&Api::KVXGlobalGetGraphRgbColorData, GetColour>(),
    Function<&Api::KVXMiscPointerFromIndexGet, GetEntityOfIndex>(),
    Function<&Api::KVXGlobalIsMaterialTexture, IsTexture>(),
    Function<&Api::KVXGlobalGetFillPatternType, GetFillPatternType>(),
};

}  // namespace

uint32_t AddColour(double red, double green, double blue) {
  // The third colour has place 2 in the table and so gets the index 2 * kColourIndexStride.
  // GetColour divides by the stride to get back to the place.
  return kColourIndexStride *
         Append(Global().colours, RgbColourData{.red = red, .green = green, .blue = blue});
}

uint32_t AddStyle(const Style& style) {
  std::vector<Style>& styles = Global().styles;
  // The filler is an ordinary default style and is included in the style count. The style being
  // added then gets kNoStyle + 1.
  if (styles.size() == kNoStyle) styles.emplace_back();  // That index can't name a style.
  return Append(styles, style);
}

uint32_t AddColourStyle(double red, double green, double blue) {
  return AddStyle({.colourOrMaterial = AddColour(red, green, blue)});
}

// Either index will do, because materials and texture applications share one table.
uint32_t AddMaterialStyle(uint32_t materialOrTextureApplication) {
  return AddStyle({.colourOrMaterial = materialOrTextureApplication, .isMaterial = true});
}

StyleData StyleRecordOf(uint32_t index) {
  // kNoStyle must be caught before the lookup, since it is no valid place or only that of the
  // filler.
  const Style style = index == kNoStyle ? Style{} : Global().styles.at(index);
  return {.width = style.width,
          .flag = style.flag,
          .linePatternIndex = style.linePattern,
          .isMaterial = style.isMaterial,
          .colourOrMaterialIndex = style.colourOrMaterial,
          .hasTransparency = style.transparency.has_value(),
          .transparency = style.transparency.value_or(0),
          .furtherFlags = style.furtherFlags};
}

uint32_t AddMaterial(Material material) {
  auto& object = Add<MaterialObject>();
  // The attributes are taken out first, so they live on the object alone and the stored material
  // has an empty list.
  object.attributes = std::exchange(material.attributes, {});
  object.material = std::move(material);
  return Append(Global().materials, object.entity);
}

// The indices aren't checked here. A wrong one only shows when a getter follows it.
uint32_t AddTextureApplication(const TextureApplication& application) {
  return Append(Global().materials, application);
}

uint32_t AddTextureDefinition(const TextureDefinition& definition) {
  TextureDefinitionData record{.pictureIndex = definition.picture,
                               .function = definition.function,
                               .wrapping = definition.wrapping,
                               .usage = definition.usage};
  // The record can only refer to a matrix by entity, so the matrix gets an object of its own,
  // which DescribeTransformation reads. Without a transformation that field keeps its default.
  if (definition.transformation) {
    auto& transformation = Add<TextureTransformation>();
    transformation.matrix = *definition.transformation;
    record.transformation = transformation;
  }
  return Append(Global().textureDefinitions, record);
}

uint32_t AddPicture(Picture picture) { return Append(Global().pictures, std::move(picture)); }

uint32_t AddLinePattern(std::vector<double> lengths) {
  return Append(Global().linePatterns, std::move(lengths));
}

// The vector becomes the Hatching alternative, by which GetFillPatternType later recognises it.
uint32_t AddHatchingPattern(std::vector<HatchingLine> lines) {
  return Append(Global().fillPatterns, std::move(lines));
}

// The flag decides how the index is read: as a colour, in steps of kColourIndexStride, or as a
// place in the table of materials.
uint32_t AddSolidPattern(uint32_t colourOrMaterial, bool isMaterial) {
  return Append(Global().fillPatterns, SolidPatternData{.isMaterial = isMaterial,
                                                        .colourOrMaterialIndex = colourOrMaterial});
}

}  // namespace ZR::StandIn
