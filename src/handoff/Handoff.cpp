// The hand-off readers.
