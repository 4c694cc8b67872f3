// Image lists: equally sized pictures drawn by index, with change links through which
// whoever uses a list hears of every change.
#pragma once

#include <memory>
#include <vector>

#include "Framework/Classes.h"
#include "Framework/Graphics.h"
#include "Framework/KIRVAExport.h"

namespace kirva {

class TCustomImageList;

/// Registered with an image list; OnChange fires on every change of the list, and Images
/// goes to null when the list is destroyed.
class KIRVA_FRAMEWORK_API TChangeLink : public TObject {
public:
  TChangeLink() = default;
  ~TChangeLink() override;  ///< unregisters from its list
  TChangeLink(const TChangeLink&) = delete;
  TChangeLink& operator=(const TChangeLink&) = delete;

  ///@{
  /// The list this link is registered with (nullptr: none). Setting it registers with
  /// Value (and leaves the previous list).
  TCustomImageList* Images() const { return FImages; }
  void SetImages(TCustomImageList* Value);
  ///@}
  /// The list changed: fires OnChange.
  virtual void Change();

  /// Fires on every change of the list, with the list as Sender.
  TNotifyEvent OnChange;

private:
  friend class TCustomImageList;
  TCustomImageList* FImages = nullptr;
};

/// Equally sized pictures (16 x 16 by default) drawn by index; every change is announced
/// to the registered change links and OnChange.
class KIRVA_FRAMEWORK_API TCustomImageList : public TComponent {
public:
  /// An empty list of 16 x 16 pictures, owned by AOwner.
  explicit TCustomImageList(TComponent* AOwner = nullptr);
  ~TCustomImageList() override;  ///< detaches every link

  ///@{
  /// The size of every picture in pixels. Changing the size clears the list, as such
  /// frameworks do. Below 1 becomes 1.
  int Width() const { return FWidth; }
  int Height() const { return FHeight; }
  void SetWidth(int Value);
  void SetHeight(int Value);
  void SetSize(int Width, int Height);
  ///@}
  /// The number of pictures.
  int Count() const { return static_cast<int>(FImages.size()); }

  /// Adds a picture of Width x Height pixels (0xAARRGGBB, rows top-down); returns its index.
  /// Raises EInvalidOperation "Invalid image size" when Image has another size.
  int Add(const TPixelImage& Image);
  /// Adds a bitmap of the list's size (opaque).
  int Add(const TBitmap* Bitmap);
  /// Puts Image in place of picture Index: EListError outside the list, EInvalidOperation
  /// "Invalid image size" when Image has another size.
  void Replace(int Index, const TPixelImage& Image);
  void Delete(int Index);  ///< EListError "List index out of bounds (<Index>)" outside
  /// Removes every picture (announced when there was one).
  void Clear();
  const TPixelImage& Image(int Index) const;  ///< EListError outside 0..Count-1

  /// Draws picture Index with its top-left at (X, Y), blended by its alpha; disabled, in the
  /// disabled look. An index outside the list draws nothing.
  void Draw(TCanvas* Canvas, int X, int Y, int Index, bool Enabled = true) const;

  ///@{
  /// Registers a link (leaving the list it was registered with) or unregisters it, and
  /// the number registered. A link is registered once; nullptr and unknown links are
  /// ignored. The list does not own its links.
  void RegisterChanges(TChangeLink* Value);
  void UnRegisterChanges(TChangeLink* Value);
  int LinkCount() const { return static_cast<int>(FLinks.size()); }
  ///@}

  ///@{
  /// Holds back the announcements of changes; they nest.
  void BeginUpdate();
  void EndUpdate();  ///< the changes made in between are announced once
  ///@}

  /// Fires after the links heard of a change, with the list as Sender.
  TNotifyEvent OnChange;

protected:
  /// Announces a change: every link's Change, then OnChange; held back by BeginUpdate.
  virtual void Change();

private:
  void CheckIndex(int Index) const;
  int FWidth = 16;
  int FHeight = 16;
  std::vector<TPixelImage> FImages;
  std::vector<TChangeLink*> FLinks;
  int FUpdateCount = 0;
  bool FChanged = false;
  /// Surfaces made from the pictures on first draw, dropped on change.
  mutable std::vector<std::unique_ptr<TBitmapSurface>> FSurfaces;
};

/// The image list component.
class KIRVA_FRAMEWORK_API TImageList : public TCustomImageList {
public:
  /// An empty list of 16 x 16 pictures, owned by AOwner.
  using TCustomImageList::TCustomImageList;
};

}  // namespace kirva
