// Printing the plot: its present view painted by Plot2DWidget::draw onto one
// page, with the widget temporarily sized to the page so that ticks, labels
// and the curve are laid out for the page's pixels.
#ifndef TESSALY_PLOT_PLOTPRINTER_H
#define TESSALY_PLOT_PLOTPRINTER_H

class Plot2DWidget;
class QPrinter;

// Prints plot on printer, already set up by the caller (orientation, output,
// dialog). The widget gets its old size and per-pixel factors back
// afterwards; the visible data range is unchanged. Returns false, printing
// nothing, when the printer cannot be painted on.
bool printPlot(Plot2DWidget& plot, QPrinter& printer);

#endif
