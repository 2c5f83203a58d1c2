#pragma once

class Annotation;
class AnnotationLabel;
class AnnotationsUndoCreator;
class CategoryData;
class GelPane;
class NBaseString;
class QPoint;
class QRect;
template <class T> class NDynamicArray;

/// The click actions of the annotation mode: labels go to annotation, else to the single
/// annotation of the peak at point, else to a new one-pixel annotation there ("Create Annotation
/// by Click"; otherwise "Add Label by Click"). With repeatLast the category and text chosen last
/// are used without asking. A new annotation whose label is refused goes again. Nothing in a
/// sheet of kind 3.
void AnnotateByClick(GelPane& pane, Annotation* annotation, const QPoint& point, bool repeatLast);
/// AnnotateByClick with annotation.
void AddLabelByClick(GelPane& pane, Annotation& annotation, bool repeatLast);
/// AnnotateByClick without annotation; the pane's annotation mouse mode calls it.
void AnnotateAtPoint(GelPane& pane, const QPoint& point, bool repeatLast);
/// A new annotation of rect in the pane's MS-Run labelled text of definition, selected alone;
/// undo (when given) records it before its label. Null when the label was refused, and the
/// annotation is gone again.
Annotation* CreateAnnotationWithLabel(GelPane& pane, const CategoryData& definition,
                                      const NBaseString& text, const QRect& rect,
                                      AnnotationsUndoCreator* undo = nullptr);

/// Gives a new text of label's category (asked, starting from label's) to the selected
/// annotations of panes ("Edit Labels"; askReplace: confirmed, the first annotation of each
/// MS-Run asking before a replacement). False when nothing is selected, the category's labels
/// may not be edited, or the user cancelled.
bool EditLabel(AnnotationLabel* label, const NDynamicArray<GelPane*>& panes, bool askReplace);

/// Forgets the remembered click choice (tests).
void ResetClickChoice();
