// plug-in entry (being written)
