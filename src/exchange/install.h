// What the layer exchange installs at start: the commands of the cadastral
// document window's "&Warstwy" > "E&ksport" and "&Import" items for the
// text and spot-height exchange, the DXF export and import, and of "&Obliczanie
// powierzchni budynków" and "&Obiekty" > "&Budowa obiektów", in the document
// window's command table (TNMDIChild::SetLayerCommand), each run by the
// window's common flow
// (shell/document/layerexchange.h) with its exchange window and worker
// (exchange/windows/). The program calls it once before its first document
// window; tests that need the real commands call it in their set-up and
// RemoveLayerExchange in their tear-down.
//
// GUI thread only.
#pragma once

#include <string>
#include <vector>

// The item names the install fills, in menu order.
std::vector<std::string> LayerExchangeItems();

void InstallLayerExchange();
// Takes the commands out of the table again (their items are disabled).
void RemoveLayerExchange();
