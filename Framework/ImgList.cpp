/*
 * Holds equally sized pictures in memory and tells the attached links, then one handler, when the
 * set changes. An edit checks its input, alters the pictures, drops the cached surfaces and calls
 * Change, which notifies at once or, between BeginUpdate and EndUpdate, only leaves a flag for the
 * last EndUpdate. Draw rebuilds a missing surface from its picture. A link and its list point at
 * each other, so registering, unregistering and either destructor must keep both ends in step.
 */
#include "Framework/ImgList.h"

#include <algorithm>

namespace kirva {

TChangeLink::~TChangeLink() {
  if (FImages) FImages->UnRegisterChanges(this);
}

void TChangeLink::SetImages(TCustomImageList* Value) {
  if (Value == FImages) return;
  // This already sets FImages to null, so a null Value simply leaves the link detached.
  if (FImages) FImages->UnRegisterChanges(this);
  if (Value) Value->RegisterChanges(this);
}

void TChangeLink::Change() {
  if (OnChange) OnChange(FImages);
}

TCustomImageList::TCustomImageList(TComponent* AOwner) : TComponent(AOwner) {}

TCustomImageList::~TCustomImageList() {
  Destroying();
  // Links outlive the list: they only lose it.
  for (TChangeLink* L : FLinks) L->FImages = nullptr;
  FLinks.clear();
}

// Stored pictures must match the list's size, so a real change of size discards them. SetSize(-5,
// 20) gives 1 by 20, and asking for the present size keeps the pictures and notifies nobody.
void TCustomImageList::SetSize(int Width, int Height) {
  Width = std::max(Width, 1);
  Height = std::max(Height, 1);
  if (Width == FWidth && Height == FHeight) return;
  FWidth = Width;
  FHeight = Height;
  FImages.clear();
  FSurfaces.clear();
  Change();
}

void TCustomImageList::SetWidth(int Value) { SetSize(Value, FHeight); }
void TCustomImageList::SetHeight(int Value) { SetSize(FWidth, Value); }

void TCustomImageList::CheckIndex(int Index) const {
  if (Index < 0 || Index >= Count()) ListIndexError(Index);
}

int TCustomImageList::Add(const TPixelImage& Image) {
  // The pixel count is checked beside the stated size: a 16 by 16 list takes exactly 256 pixels.
  if (Image.Width != FWidth || Image.Height != FHeight ||
      Image.Pixels.size() != static_cast<std::size_t>(FWidth) * FHeight)
    throw EInvalidOperation("Invalid image size");
  FImages.push_back(Image);
  FSurfaces.clear();
  Change();
  return Count() - 1;
}

int TCustomImageList::Add(const TBitmap* Bitmap) {
  if (!Bitmap) throw EInvalidOperation("Invalid image size");
  TPixelImage Img = Bitmap->ReadPixels();
  // Forces full alpha, so 0x00123456 is stored as 0xFF123456.
  for (auto& P : Img.Pixels) P |= 0xFF000000u;
  return Add(Img);
}

void TCustomImageList::Replace(int Index, const TPixelImage& Image) {
  CheckIndex(Index);
  if (Image.Width != FWidth || Image.Height != FHeight ||
      Image.Pixels.size() != static_cast<std::size_t>(FWidth) * FHeight)
    throw EInvalidOperation("Invalid image size");
  FImages[static_cast<std::size_t>(Index)] = Image;
  FSurfaces.clear();
  Change();
}

void TCustomImageList::Delete(int Index) {
  CheckIndex(Index);
  FImages.erase(FImages.begin() + Index);
  FSurfaces.clear();
  Change();
}

void TCustomImageList::Clear() {
  if (FImages.empty()) return;
  FImages.clear();
  FSurfaces.clear();
  Change();
}

const TPixelImage& TCustomImageList::Image(int Index) const {
  CheckIndex(Index);
  return FImages[static_cast<std::size_t>(Index)];
}

void TCustomImageList::Draw(TCanvas* Canvas, int X, int Y, int Index, bool Enabled) const {
  if (!Canvas || Index < 0 || Index >= Count()) return;
  // Edits empty the cache, so unequal sizes mean that no surface exists yet and every slot starts
  // out null.
  if (FSurfaces.size() != FImages.size()) FSurfaces.resize(FImages.size());
  auto& S = FSurfaces[static_cast<std::size_t>(Index)];
  if (!S) {
    S = GraphicsBackend().CreateBitmapSurface(FWidth, FHeight);
    S->WritePixels(FImages[static_cast<std::size_t>(Index)]);
  }
  const TRect Src{0, 0, FWidth, FHeight};
  if (Enabled) {
    Canvas->BlendDraw(Bounds(X, Y, FWidth, FHeight), *S, Src);
    return;
  }
  // The disabled look is built anew on each call; just the normal surface is cached.
  auto Grey = GraphicsBackend().CreateBitmapSurface(FWidth, FHeight);
  Grey->WritePixels(DisabledImage(FImages[static_cast<std::size_t>(Index)]));
  Canvas->DrawSurface(Bounds(X, Y, FWidth, FHeight), *Grey, Src, bdmDisabled);
}

void TCustomImageList::RegisterChanges(TChangeLink* Value) {
  if (!Value) return;
  // The old list must drop its pointer first, or it would go on notifying a link that has moved
  // away.
  if (Value->FImages && Value->FImages != this) Value->FImages->UnRegisterChanges(Value);
  Value->FImages = this;
  if (std::find(FLinks.begin(), FLinks.end(), Value) == FLinks.end()) FLinks.push_back(Value);
}

void TCustomImageList::UnRegisterChanges(TChangeLink* Value) {
  auto It = std::find(FLinks.begin(), FLinks.end(), Value);
  // A link that is not in this list keeps its FImages, which may point to another list.
  if (It == FLinks.end()) return;
  FLinks.erase(It);
  Value->FImages = nullptr;
}

void TCustomImageList::BeginUpdate() { ++FUpdateCount; }

void TCustomImageList::EndUpdate() {
  if (FUpdateCount == 0) return;
  // Three calls of Add inside one pair give a single Change here.
  if (--FUpdateCount == 0 && FChanged) Change();
}

void TCustomImageList::Change() {
  if (FUpdateCount > 0) {
    FChanged = true;
    return;
  }
  FChanged = false;
  // A handler may unregister links or delete them: walk a copy and re-check.
  const std::vector<TChangeLink*> Links = FLinks;
  for (TChangeLink* L : Links)
    if (std::find(FLinks.begin(), FLinks.end(), L) != FLinks.end()) L->Change();
  if (OnChange) OnChange(this);
}

}  // namespace kirva
