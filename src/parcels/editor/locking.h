// The steps every request to lock parcels for editing takes once it is
// known (the four locking commands of the edit toolbar, and the editor's
// tools that lock a point they have just added): the editor's sets grown to
// the group's lists, the names of what the request adds locked in the base
// all or nothing (TETObject::LockLotsAndPoints, which reports a refusal),
// then, only when every name was locked, the request marked on the editor's
// own sets with its states, and the group queued for drawing.
//
// GUI thread only. The request and its lists are the caller's; the editor
// and its group outlive the call.
#pragma once

class TETObject;
struct TEditRequest;

// True when the request was locked and marked (also when it added nothing);
// false when it was refused, the edit set, the states and the locks being
// as they were.
bool LockForEditing(TETObject& Editor, const TEditRequest& Request);
