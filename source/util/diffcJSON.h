#pragma once

struct cJSON;

namespace util {

/// Sorts the members of an object node by name (strcmp order, equal names in any
/// order), and those of every object among them first. Arrays keep their order and
/// are not descended into. A null node, or one that is not an object, is left as
/// it is.
void sortcJSON(cJSON* node);

/// The delta that lua::JSONImporter merges into the first document to turn it into
/// the second: changed and added members with their new values, deleted members
/// as null. Both trees must be sorted with sortcJSON. A changed array is given
/// whole. Either tree null, or nothing changed, gives an empty object.
///
/// The roots are taken as the importer takes them: the members of a root object
/// by name, the elements of a root array as 1..n, a root without children as
/// either. When a root array takes part and the elements differ, the delta is an
/// array: the second's elements, then a null for every further element of the
/// first. A root that holds members on one side and elements on the other cannot
/// be turned into the other by one merge: the delta then brings only the second
/// root's members or elements.
///
/// The caller deletes the delta (cJSON_Delete) before the second tree: it holds
/// references to items of the second tree.
cJSON* diffcJSON(const cJSON* first, cJSON* second);

} // namespace util
