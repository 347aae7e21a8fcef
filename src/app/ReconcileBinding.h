#pragma once

class MainWindow;

// The register's Reconcile button and Tools > Reconcile, and File > Print in
// front of a reconciliation window.
void BindReconcile(MainWindow &window);
