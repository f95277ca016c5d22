// default bodies of the host interfaces (being written)
