// The messages and rights of the object edits and the deletion of an
// object: the record locks of an edit (TObjects::LockActiveObject and the
// releases), the approval a modifying interface program gives
// (TObjects::AskModifyingInterface with the measures it is sent), the
// deletion of the active object (TObjects::DeleteActiveObject) and the
// removal of an object's stored data (TObjectDatabase::RemoveObjectData).
// The members are declared with their classes (topo/manager/objects.h,
// topo/database/objectdb.h) and defined in objectedit.cpp.
//
// GUI thread only, like the manager.
#pragma once

#include <cstdint>
#include <cstddef>

// The user right to modify objects.
inline constexpr std::uint32_t kRightModifyObjects = 0x1000000;

// The edit flags the save reads (the code's kind flags).
inline constexpr std::uint32_t kEditFlagUpperCase = 0x01;
inline constexpr std::uint32_t kEditFlagClosed = 0x02;
inline constexpr std::uint32_t kEditFlagIdRequired = 0x04;
inline constexpr std::uint32_t kEditFlagPolyline = 0x08;
inline constexpr std::uint32_t kEditFlagGraph = 0x10;
// The Tags of the edit menus' items (the first four start a composition
// command).
inline constexpr std::intptr_t kEditCommandAddElements = 1;
inline constexpr std::intptr_t kEditCommandAddSubObjects = 2;
inline constexpr std::intptr_t kEditCommandAddClosed = 3;
inline constexpr std::intptr_t kEditCommandRemove = 9;
inline constexpr std::intptr_t kEditCommandClear = 10;
inline constexpr std::intptr_t kEditCommandSave = 18;
inline constexpr std::intptr_t kEditCommandCancel = 19;

// Messages (stop icon, empty caption unless the caller gives one).
inline constexpr char kNoModifyRightText[] = "Użytkownik nie posiada praw modyfikacji obiektów";
inline constexpr char kNoCodeRightText[] = "Użytkownik nie posiada praw modyfikacji obiektów o tym kodzie";
inline constexpr char kReadOnlyDatabaseText[] = "Baza obiektów otwarta tylko do odczytu";
inline constexpr char kCannotEditCaption[] = "Nie można edytować obiektu";
inline constexpr char kCannotDeleteCaption[] = "Nie można usunąć obiektu";
inline constexpr char kModifyObjectCaption[] = "Modyfikacja obiektu";
inline constexpr char kCodeNotFoundText[] = "Nie znaleziono podanego kodu obiektu";
inline constexpr char kHasParentText[] = "Obiekt posiada przodka";
inline constexpr char kDeleteQuestionText[] = "Usunąć aktywny obiekt ?";
inline constexpr char kDeleteRefusedText[] = "Brak pozwolenia na usunięcie obiektu";  // information icon
// The save.
inline constexpr char kNoPartsQuestionText[] = "Obiekt nie posiada elementów składowych. Kontynuować ?";
inline constexpr char kCannotSaveCaption[] = "Nie można zapisać obiektu";
inline constexpr char kNotPolylineText[] =
    "Obiekt nie jest nieprzerwaną linią łamaną, co jest wymagane dla tego kodu obiektu";
inline constexpr char kNotGraphText[] = "Obiekt nie ma struktury grafu co jest wymagane dla tego kodu obiektu";
inline constexpr char kIdentifierTakenText[] = "Obiekt o takim identyfikatorze już istnieje";
inline constexpr char kAddRefusedText[] = "Brak pozwolenia na dodanie obiektu";          // information icon
inline constexpr char kChangeRefusedText[] = "Brak pozwolenia na modyfikacje obiektu";  // information icon
// Endings of the lock refusals, after the caller's prefix.
inline constexpr char kLockedByOtherText[] = ", ponieważ jest on edytowany przez innego użytkownika";
inline constexpr char kDeletedByOtherText[] = ", ponieważ został on usunięty przez innego użytkownika";
inline constexpr char kStaleText[] = ", ponieważ jest on nieaktualny";
inline constexpr char kSubObjectLockedText[] =
    ", ponieważ edytowany jest, przez innego użytkownika, jeden z podobiektów należących do obiektu aktywnego";
